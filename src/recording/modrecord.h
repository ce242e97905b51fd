#pragma once

// The wave recorder: runs a recording through the wave device's command
// strings and, until it is stopped, keeps the Record Control's time and size
// labels current while every other event of the program goes on being
// handled.

#include <QString>

// The command strings, as sent.
inline const QString kCmdOpen = QStringLiteral("open new Type waveaudio Alias recsound");
inline const QString kCmdRecord = QStringLiteral("record  recsound");
inline const QString kCmdTimeFormat = QStringLiteral("set recsound time format bytes");
inline const QString kCmdStatus = QStringLiteral("status recsound length");
inline const QString kCmdClose = QStringLiteral("close recsound");
// The format from RecordBits and RecordSampleRate.
QString FormatCommand();
QString SaveCommand(const QString &fileName);

// Records until Recording goes false, then saves as fileName and closes. When
// the file had to be saved elsewhere, fileName is changed to where it went.
void RecordWave(QString &fileName);
// One pass of the status display.
void UpdateRecordStatus();

// The shutdown hook: a recording under way is stopped and saved at once,
// without a question. Does nothing when no recording runs.
void FinishRecordingForShutdown();
