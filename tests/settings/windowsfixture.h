#pragma once

// A fresh program for each test: an empty settings store, start values in
// every global, no window of any kind, and a MIDI side without ports or audio.

#include "testsupport.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

class MidiPortSource;

class WindowsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    TempSettings settings;
    std::shared_ptr<MidiPortSource> ports;
};

// Deletes every window there is, as if the program started anew.
void DestroyAllWindows();
// Lets closed windows finish going away.
void FlushDeletes();
// Instances of a window class that exist, hidden or shown.
int CountWindows(const char *className);

void Store(const QString &key, const QString &name, const QString &text);

// What the Option dialog's OK does for a language: stores it, makes it the
// current one, applies it. Windows created while it is applied read the
// same stored name, as they do in the program.
void ChooseLanguage(const QString &name);

// One row of the caption tables, read back from the window that shows it.
// Reading creates the window when it does not exist.
struct CaptionCheck
{
    const char *control;
    std::function<QString()> read;
    const char *indonesian;
    const char *english;
};
const std::vector<CaptionCheck> &CaptionChecks();

// The captions every row shows now, and the two columns, as "control=text".
QStringList CaptionsShown();
QStringList IndonesianColumn();
QStringList EnglishColumn();
