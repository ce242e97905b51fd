#include "settings/frmoption.h"

#include "app/kit/captions.h"
#include "app/kit/globals.h"
#include "app/kit/modtransparan.h"
#include "app/kit/windowkit.h"
#include "settings/optionart.h"
#include "settings/settingstable.h"

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

static QPointer<frmOption> s_instance;

// The caption tables reach the window through its registration.
static const CaptionWindow kCaptionWindow("frmOption", []() -> QObject * { return frmOption::instance(); });

// The picture lives in this static library, whose resource initialiser the
// linker would otherwise drop.
static void InitOptionResources()
{
    Q_INIT_RESOURCE(option);
}

namespace {

struct RecordFormat
{
    const char *caption;
    const char *bits;
    const char *sampleRate;
};

// By option index. The captions keep their double space before " 8 Bit".
constexpr RecordFormat kRecordFormats[4] = {
    {"44,100 kHz, 16 Bit, Stereo", "16", "44100"},
    {"44,100 kHz,  8 Bit, Stereo", "8", "44100"},
    {"48,000 kHz, 16 Bit, Stereo", "16", "48000"},
    {"48,000 kHz,  8 Bit, Stereo", "8", "48000"},
};

// Option positions inside the frame, in twips.
constexpr int kOptionTop[4] = {480, 840, 1200, 1560};
constexpr int kOptionWidth[4] = {2535, 2415, 2295, 2415};

constexpr QRgb kSeeThrough = qRgb(255, 255, 255);

QFont DialogFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    // 8 points at the 96 dots per inch that the pixel layout assumes.
    font.setPixelSize(11);
    return font;
}

} // namespace

frmOption *frmOption::instance()
{
    if (!s_instance) {
        InitOptionResources();
        auto *w = new frmOption;
        s_instance = w;
        w->Form_Load();
    }
    return s_instance;
}

bool frmOption::exists()
{
    return !s_instance.isNull();
}

const QImage &frmOption::Picture()
{
    static const QImage picture = [] {
        InitOptionResources();
        return QImage(QStringLiteral(":/option/picture.png")).convertToFormat(QImage::Format_RGB32);
    }();
    return picture;
}

frmOption::frmOption()
{
    SetUpModalDialog(this, QStringLiteral("Option"), 3390, 3510, DialogEnd::OwnUnload);
    setFont(DialogFont());
    setStyleSheet(OptionArt::StyleSheet());

    // Built bottom of the stacking order first, so each lies over the last.
    Label1 = new QLabel(QStringLiteral("Language :"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(TwipsRect(360, 400, 810, 195));

    cmbLanguage = new QComboBox(this);
    cmbLanguage->setObjectName(QStringLiteral("cmbLanguage"));
    cmbLanguage->addItems({QStringLiteral("Indonesia"), QStringLiteral("English")});
    cmbLanguage->setGeometry(TwipsRect(1320, 360, 1815, 315));

    Frame1 = new QGroupBox(QStringLiteral("Record Options"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(360, 840, 2775, 1935));
    for (int i = 0; i < 4; ++i) {
        auto *opt = new QRadioButton(QString::fromLatin1(kRecordFormats[i].caption), Frame1);
        opt->setObjectName(QStringLiteral("optFreq%1").arg(i));
        // A styled frame does not hand its font down.
        opt->setFont(font());
        opt->setGeometry(TwipsRect(120, kOptionTop[i], kOptionWidth[i], 255));
        optFreq[static_cast<std::size_t>(i)] = opt;
        // Selecting by code counts as a click too, as the load relies on.
        connect(opt, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optFreq_Click(i);
        });
    }
    optFreq[0]->setChecked(true);

    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(TwipsRect(2280, 2880, 855, 255));
    cmdCancel->setAutoDefault(false);
    connect(cmdCancel, &QPushButton::clicked, this, &frmOption::cmdCancel_Click);

    cmdOk = new QPushButton(QStringLiteral("&OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setGeometry(TwipsRect(1320, 2880, 855, 255));
    cmdOk->setDefault(true);
    connect(cmdOk, &QPushButton::clicked, this, &frmOption::cmdOk_Click);

    // Tab goes as the controls read: the list, the formats, OK, Cancel
    // (Cancel was made first, to lie under OK). The list is named by its label.
    setTabOrder(cmdOk, cmdCancel);
    Label1->setBuddy(cmbLanguage);

    DragHandle::attach(this);
}

void frmOption::paintEvent(QPaintEvent *)
{
    // Shape1 is the panel.
    OptionArt::PaintBackground(this, Picture(), TwipsRect(120, 165, 3200, 3200));
}

void frmOption::Form_Load()
{
    ShapeWindow(this, Picture(), kSeeThrough);
    LoadFormatChoice();
    LoadLanguageChoice();
    RefreshTwipsPerPixel(this);
}

void frmOption::SetOptionState(int index, bool selected)
{
    QRadioButton *opt = optFreq[static_cast<std::size_t>(index)];
    if (selected) {
        opt->setChecked(true);
        return;
    }
    // A group of options never lets its selected member go by itself; a
    // stored "False" for it must leave none selected.
    opt->setAutoExclusive(false);
    opt->setChecked(false);
    opt->setAutoExclusive(true);
}

void frmOption::LoadFormatChoice()
{
    for (int i = 0; i < 4; ++i)
        SetOptionState(i, ReadSetting(Setting::Freq[i]));
}

void frmOption::LoadLanguageChoice()
{
    cmbLanguage->setCurrentIndex(ReadSetting(Setting::LanguageIndex));
    LanguageName = ReadSetting(Setting::LanguageName);
    ApplyLanguageByName(LanguageName);
}

void frmOption::optFreq_Click(int index)
{
    FormatIndex = static_cast<std::int16_t>(index);
}

void frmOption::cmdOk_Click()
{
    WriteSetting(Setting::LanguageIndex, cmbLanguage->currentIndex());
    WriteSetting(Setting::LanguageName, cmbLanguage->currentText());
    LanguageName = cmbLanguage->currentText();
    ApplyLanguageByName(LanguageName);

    for (int i = 0; i < 4; ++i)
        WriteSetting(Setting::Freq[i], optFreq[static_cast<std::size_t>(i)]->isChecked());
    ApplyRecordFormat(FormatIndex);
    Unload(QDialog::Accepted);
}

void frmOption::ApplyRecordFormat(std::int16_t index)
{
    if (index >= 0 && index < 4) {
        RecordBits = QString::fromLatin1(kRecordFormats[index].bits);
        RecordSampleRate = QString::fromLatin1(kRecordFormats[index].sampleRate);
    }
    WriteSetting(Setting::SBits, RecordBits.toInt());
    WriteSetting(Setting::SSample, RecordSampleRate.toInt());
}

void frmOption::cmdCancel_Click()
{
    Unload(QDialog::Rejected);
}

void frmOption::reject()
{
    cmdCancel_Click();
}

void frmOption::Unload(int result)
{
    // Gone at once for everyone who asks, so the next reference creates and
    // loads a fresh dialog; the object itself goes once its click is handled.
    s_instance = nullptr;
    done(result);
    deleteLater();
}
