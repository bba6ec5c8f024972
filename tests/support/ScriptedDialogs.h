// The dialog seam for tests: file dialogs and questions answer from queues
// the test fills (an empty file name, or false, is a cancel), and every
// dialog asked for and every box shown is recorded in order. A dialog asked
// for with no answer queued fails the running test and answers as a cancel.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <deque>
#include <vector>

#include "ui/Dialogs.h"

namespace texmill {

class ScriptedDialogs final : public Dialogs {
public:
    enum class Kind { OpenFile, SaveFile, Error, Message, Question };

    struct Shown {
        Kind kind;
        QString title;
        QString text;        // the filter for file dialogs
        QString presetName;  // the accepting button's text for questions
    };

    QString openFile(QWidget*, const QString& title, const QString& filter) override {
        shown.push_back({Kind::OpenFile, title, filter, {}});
        return answer(openAnswers, title);
    }
    QString saveFile(QWidget*, const QString& title, const QString& filter,
                     const QString& presetName) override {
        shown.push_back({Kind::SaveFile, title, filter, presetName});
        return answer(saveAnswers, title);
    }
    void error(QWidget*, const QString& title, const QString& text) override {
        shown.push_back({Kind::Error, title, text, {}});
    }
    void message(QWidget*, const QString& title, const QString& text) override {
        shown.push_back({Kind::Message, title, text, {}});
    }

    bool question(QWidget*, const QString& title, const QString& text,
                  const QString& acceptText) override {
        shown.push_back({Kind::Question, title, text, acceptText});
        if (questionAnswers.empty()) {
            ADD_FAILURE() << "no scripted answer for the question \"" << title.toStdString() << '"';
            return false;
        }
        const bool answer = questionAnswers.front();
        questionAnswers.pop_front();
        return answer;
    }

    // The boxes of one kind, in the order they were shown.
    std::vector<Shown> of(Kind kind) const {
        std::vector<Shown> found;
        for (const Shown& s : shown) {
            if (s.kind == kind) {
                found.push_back(s);
            }
        }
        return found;
    }
    std::vector<Shown> errors() const { return of(Kind::Error); }

    std::deque<QString> openAnswers;
    std::deque<QString> saveAnswers;
    std::deque<bool> questionAnswers;
    std::vector<Shown> shown;

private:
    static QString answer(std::deque<QString>& answers, const QString& title) {
        if (answers.empty()) {
            ADD_FAILURE() << "no scripted answer for the dialog \"" << title.toStdString() << '"';
            return {};
        }
        QString next = answers.front();
        answers.pop_front();
        return next;
    }
};

}  // namespace texmill
