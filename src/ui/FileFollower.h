// Follows the file the window shows on disk, so an edit made in another
// program (a paint program saving, a converter rewriting it) appears
// without opening it again. QFileSystemWatcher watches the file and its
// folder: the folder, because editors often save by writing a new file and
// renaming it over the old one, which ends a watch on the file itself.
// Any sign of change starts a settle: the file's size, time and inode are
// looked at every 50 ms, and only once they have stayed the same for 200 ms
// is the file taken as complete, so a file being written is read once, when
// its writer is done. A settled file that differs from the one shown is
// `changed`; one that is gone is `vanished`, once, until it comes back.
#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

namespace texmill {

class FileFollower : public QObject {
    Q_OBJECT

public:
    static constexpr int kPollMs = 50;
    static constexpr int kSettleMs = 200;

    explicit FileFollower(QObject* parent = nullptr);

    // Follows `path` from now on, as it is now being the state shown.
    void follow(const QString& path);
    const QString& path() const { return path_; }

signals:
    void changed(const QString& path);
    void vanished(const QString& path);

private:
    // What tells one version of the file from another without reading it.
    struct Stamp {
        bool exists = false;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        quint64 inode = 0;

        bool operator==(const Stamp&) const = default;
    };

    Stamp stampNow() const;
    void watchAgain();
    void somethingHappened();
    void poll();

    QFileSystemWatcher watcher_;
    QTimer poll_;
    QElapsedTimer quietFor_;
    QString path_;
    Stamp shown_;
    Stamp last_;
    bool vanishedTold_ = false;
};

}  // namespace texmill
