/*
 * Each dialog blocks until the user answers, and those that ask something return the answer as a
 * plain value. Both file dialogs start in the current directory, and an empty path means the user
 * cancelled.
 */
#include "ui/QtDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace texmill {

QString defaultSuffixOf(const QString& filterEntry) {
    // Finds the first "*." followed by letters or digits: "(*.bmp *.tga)" gives "bmp", while
    // "(*.*)" has no match and takes the fallback.
    static const QRegularExpression firstPattern(QStringLiteral(R"(\*\.([A-Za-z0-9]+)\b)"));
    const QRegularExpressionMatch match = firstPattern.match(filterEntry);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("bmp");
}

QString QtDialogs::openFile(QWidget* owner, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(owner, title, QDir::currentPath(), filter);
}

QString QtDialogs::saveFile(QWidget* owner, const QString& title, const QString& filter,
                            const QString& presetName) {
    QFileDialog dialog(owner, title, QDir::currentPath(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Set here for the filter selected at the start, since filterSelected reports only later
    // choices.
    dialog.setDefaultSuffix(defaultSuffixOf(dialog.selectedNameFilter()));
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog](const QString& entry) { dialog.setDefaultSuffix(defaultSuffixOf(entry)); });
    dialog.selectFile(presetName);
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.selectedFiles().value(0);
}

void QtDialogs::error(QWidget* owner, const QString& title, const QString& text) {
    QMessageBox::critical(owner, title, text);
}

bool QtDialogs::question(QWidget* owner, const QString& title, const QString& text,
                         const QString& acceptText) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, owner);
    QPushButton* accept = box.addButton(acceptText, QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(accept);
    box.exec();
    // With custom buttons the result of exec() is an opaque value, so the clicked button itself is
    // compared; Cancel gives false.
    return box.clickedButton() == accept;
}

void QtDialogs::message(QWidget* owner, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace texmill
