#pragma once

// Recordings that were never saved: a take streams into a hidden
// ".<name>.XXXXXX.part" beside its target (or in the cache folder), and a
// crash or a kill leaves that file behind. Each take therefore holds a lock
// on its file for as long as it runs, and leaves a note of itself (the file
// and the target it was meant for) in the user's state folder, which it takes
// back once it is saved or let go. At the next start the notes, and a look
// into the cache and home folders for a take whose note could not be
// written, find the files of this user that no running take holds; each is
// offered once, to keep under a visible name beside its target or to delete.
//
// Why a note as well as the lock: the lock tells a take still running (in
// this program or another) from one that ended; only a note can say where a
// take went whose folder the user chose and that no setting remembers.

#include <QDateTime>
#include <QString>

#include <vector>

struct LeftoverTake
{
    QString file;   // the hidden file
    QString target; // the file its take was meant for; empty when not known
    QString note;   // its note, if it has one
    QDateTime written;
    double seconds = 0; // the sound it holds; 0 when its header says nothing
};

// The take's side. Where a take waits when the folder of its target cannot
// take it (made by the take that needs it).
QString TakeCacheFolder();
// Notes the take (whose hidden file is `file`, meant to be
// saved as `target`); returns the note, empty when none could be written.
QString NoteTakeInProgress(const QString &file, const QString &target);
void ForgetTakeNote(const QString &note);
// The hidden file's name for a take meant for `target`, before its random
// part: "<folder>/.<name>.".
QString HiddenTakeStem(const QString &folder, const QString &target);

// The takes left behind; a take still running is not among them.
std::vector<LeftoverTake> FindLeftoverTakes();

// The visible name a kept take gets beside its target (in the home folder
// when the target is not known): "Recorded (recovered 2026-12-13 04-12).wav",
// with " (2)" and on when that name is taken.
QString RecoveredName(const LeftoverTake &take);

// Keeps the take under its recovered name, its header made to hold all the
// sound the file has; returns the new name, or an empty text and why.
QString KeepLeftoverTake(const LeftoverTake &take, QString &error);
bool DeleteLeftoverTake(const LeftoverTake &take, QString &error);

// Asks about each take left behind, once, through AskUser (keep or delete),
// and says through ShowErrorBox what could not be done. Nothing happens
// without AskUser: a take is never deleted unasked.
void OfferLeftoverTakes();
