/*
 * Keeps a map from a window's class name to the function that yields that window, plus one
 * installed language step. Static CaptionWindow objects fill the map as the program starts.
 * CaptionWindowInstance looks windows up by name, and SetCaption and SetSpokenName find a control
 * by objectName and set its text according to its kind. ApplyLanguageOnLoad passes LanguageName to
 * the installed step, and only once LanguageApplied is set.
 */
#include "app/kit/captions.h"

#include "app/kit/globals.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include <cstring>
#include <map>
#include <string>

namespace {

std::map<std::string, CaptionWindow::Instance> &Windows()
{
    // A function-local static exists before first use, so CaptionWindow objects in other files can
    // register during static initialisation in any order.
    static std::map<std::string, CaptionWindow::Instance> windows;
    return windows;
}

LanguageStep s_apply = nullptr;

} // namespace

CaptionWindow::CaptionWindow(const char *className, Instance instance)
{
    // A second registration under the same name replaces the first.
    Windows()[className] = instance;
}

QObject *CaptionWindowInstance(const char *className)
{
    const auto found = Windows().find(className);
    return found == Windows().end() ? nullptr : found->second();
}

void SetCaption(QObject *window, const char *control, const QString &text)
{
    if (!window)
        return;
    QObject *target = window->findChild<QObject *>(QString::fromLatin1(control));
    // The first kind that matches takes the text; a missing control, or one of another kind, is
    // left untouched.
    if (auto *frame = qobject_cast<QGroupBox *>(target))
        frame->setTitle(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(target))
        button->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(target))
        label->setText(text);
    else if (auto *item = qobject_cast<QAction *>(target))
        item->setText(text);
}

void SetSpokenName(QObject *window, const char *control, const QString &text)
{
    auto *widget = window ? window->findChild<QWidget *>(QString::fromLatin1(control)) : nullptr;
    if (!widget)
        return;
    // The tool tip follows only when it was non-empty and equal to the old spoken name, so a tool
    // tip written for its own sake is kept.
    if (widget->toolTip() == widget->accessibleName() && !widget->toolTip().isEmpty())
        widget->setToolTip(text);
    widget->setAccessibleName(text);
}

void InstallLanguageStep(LanguageStep apply)
{
    s_apply = apply;
}

void ApplyLanguageByName(const QString &name)
{
    // Before InstallLanguageStep has been called this does nothing.
    if (s_apply)
        s_apply(name);
}

void ApplyLanguageOnLoad()
{
    if (LanguageApplied)
        ApplyLanguageByName(LanguageName);
}
