#pragma once

// The Option dialog: the caption language and the wave recording format.
// Shaped to its picture and dragged by its surface. OK stores both choices,
// applies the language to every window and sets the format the recorder
// uses; Cancel stores nothing.

#include <QDialog>

#include <array>
#include <cstdint>

class QComboBox;
class QGroupBox;
class QImage;
class QLabel;
class QPushButton;
class QRadioButton;

class frmOption : public QDialog
{
    Q_OBJECT
public:
    // Created hidden on the first call, which runs the load: the stored
    // format and language are selected and that language (English when none
    // is stored) is applied at once. Destroyed by OK or Cancel.
    static frmOption *instance();
    static bool exists();

    // 226 x 234; white exactly where the window is cut away.
    static const QImage &Picture();

    // Controls by their design names, which are also their object names:
    // the caption tables reach them by those.
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;
    QGroupBox *Frame1 = nullptr;
    std::array<QRadioButton *, 4> optFreq{};
    QComboBox *cmbLanguage = nullptr;
    QLabel *Label1 = nullptr;

    // The format option selected last.
    std::int16_t FormatIndex = 0;

    // Escape and a close request from the desktop cancel.
    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    frmOption();
    void Form_Load();
    void LoadFormatChoice();
    void LoadLanguageChoice();
    void ApplyRecordFormat(std::int16_t index);
    void SetOptionState(int index, bool selected);
    void Unload(int result);

    void optFreq_Click(int index);
    void cmdOk_Click();
    void cmdCancel_Click();
};
