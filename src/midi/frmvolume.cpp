#include "midi/frmvolume.h"

#include "app/kit/captions.h"
#include "app/kit/globals.h"
#include "app/kit/modtransparan.h"
#include "app/kit/windowkit.h"
#include "midi/midiart.h"
#include "settings/settingstable.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <vector>

namespace {

QPointer<frmVolume> s_instance;

// The caption tables reach the window through its registration.
const CaptionWindow kCaptionWindow("frmVolume", []() -> QObject * { return frmVolume::instance(); });

constexpr int kChannelRow = 0;
constexpr int kVolumeRow = 2;

// The rounded plate behind the two rows, with the dark windows that the red
// value labels sit in. Like every shape it takes no mouse input, so a press
// on it drags the dialog.
class PlateShape : public QWidget
{
public:
    PlateShape(QWidget *parent, std::vector<QRect> readouts)
        : QWidget(parent)
        , m_readouts(std::move(readouts))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override { MidiArt::PaintVolumePlate(this, m_readouts); }

private:
    std::vector<QRect> m_readouts;
};

} // namespace

frmVolume *frmVolume::instance()
{
    if (!s_instance) {
        auto *w = new frmVolume;
        s_instance = w;
        w->Form_Load();
    }
    return s_instance;
}

bool frmVolume::exists()
{
    return !s_instance.isNull();
}

frmVolume::frmVolume()
{
    SetUpModalDialog(this, QStringLiteral("Volume Control"), 3240, 2160, DialogEnd::DeleteOnClose);
    setStyleSheet(MidiArt::VolumeStyle());

    Label1 = new QLabel(QStringLiteral("VOLUME CONTROL"), this);
    Label1->setGeometry(TwipsRect(120, 240, 1785, 240));
    Label1->setFont(FontOf({"URW Gothic", "TeX Gyre Adventor", "DejaVu Sans"}, 9.75, true));
    Label1->setStyleSheet(MidiArt::VolumeTitleStyle());

    const QRect plate = TwipsRect(120, 600, 3015, 975);
    // The value windows, in the plate's own coordinates; wide enough for "16" and "127".
    const std::vector<QRect> readouts = {
        QRect(TwipsToPixels(2700) - plate.left(), TwipsToPixels(750) - plate.top(), 26, 17),
        QRect(TwipsToPixels(2700) - plate.left(), TwipsToPixels(1185) - plate.top(), 26, 17),
    };
    auto *Shape1 = new PlateShape(this, readouts);
    Shape1->setGeometry(plate);

    // A drafting face, drawn narrow so that "Channel  :" fits before its "-".
    QFont optionFont = FontOf({"Routed Gothic", "DejaVu Sans Condensed"}, 11.25);
    optionFont.setStretch(78);
    const QFont statusFont = FontOf({"Comic Neue", "Comic Sans MS", "DejaVu Sans"}, 8.25, true);
    const QFont stepFont = FontOf({"DejaVu Sans", "Sans Serif"}, 8.25, true);

    struct Row
    {
        int index;
        const char *caption;
        int captionTop, controlTop, statusTop;
        const char *statusText;
        const char *down, *up; // what assistive technology calls "-" and "+"
    };
    const Row rows[] = {
        {kChannelRow, "Channel  :", 720, 795, 765, "15", "Channel down", "Channel up"},
        {kVolumeRow, "Volume   :", 1080, 1200, 1200, "127", "Volume down", "Volume up"},
    };
    for (const Row &row : rows) {
        const auto i = static_cast<std::size_t>(row.index);
        lblOption[i] = new QLabel(QString::fromLatin1(row.caption), this);
        // Both reach to the "-" button, a little wider than drawn, so the colon shows.
        lblOption[i]->setObjectName(QStringLiteral("lblOption%1").arg(row.index));
        lblOption[i]->setGeometry(TwipsRect(240, row.captionTop, 825, 285));
        lblOption[i]->setFont(optionFont);
        lblOption[i]->setStyleSheet(MidiArt::VolumeCaptionStyle());

        cmdMin[i] = new QPushButton(QStringLiteral("-"), this);
        cmdMin[i]->setObjectName(QStringLiteral("cmdMin%1").arg(row.index));
        cmdMin[i]->setAccessibleName(QString::fromLatin1(row.down));
        cmdMin[i]->setGeometry(TwipsRect(1080, row.controlTop, 255, 195));
        cmdMin[i]->setFont(stepFont);
        cmdMin[i]->setAutoDefault(false);

        auto *bar = new QProgressBar(this);
        bar->setGeometry(TwipsRect(1320, row.controlTop, 1095, 195));
        bar->setTextVisible(false);
        (row.index == kChannelRow ? PBChannel : PBVolume) = bar;
        // The bar is named by its caption, in whichever language it shows.
        lblOption[i]->setBuddy(bar);

        cmdPlus[i] = new QPushButton(QStringLiteral("+"), this);
        cmdPlus[i]->setObjectName(QStringLiteral("cmdPlus%1").arg(row.index));
        cmdPlus[i]->setAccessibleName(QString::fromLatin1(row.up));
        cmdPlus[i]->setGeometry(TwipsRect(2400, row.controlTop, 255, 195));
        cmdPlus[i]->setFont(stepFont);
        cmdPlus[i]->setAutoDefault(false);

        lblStatus[i] = new QLabel(QString::fromLatin1(row.statusText), this);
        lblStatus[i]->move(TwipsRect(2760, row.statusTop, 0, 0).topLeft());
        lblStatus[i]->setFont(statusFont);
        lblStatus[i]->setStyleSheet(MidiArt::VolumeReadoutStyle());
        lblStatus[i]->adjustSize();

        connect(cmdPlus[i], &QPushButton::clicked, this, [this, n = row.index] { cmdPlus_Click(n); });
        connect(cmdMin[i], &QPushButton::clicked, this, [this, n = row.index] { cmdMin_Click(n); });
    }
    PBChannel->setRange(0, 15);
    PBVolume->setRange(0, 127);
    // The labels follow the bars as they change; no polling timer is needed.
    // A bar skips its repaint for a step narrower than the style's chunk (on
    // the channel bar, every single step), so each change repaints it.
    for (QProgressBar *bar : {PBChannel, PBVolume}) {
        connect(bar, &QProgressBar::valueChanged, this, &frmVolume::RefreshStatus);
        connect(bar, &QProgressBar::valueChanged, bar, qOverload<>(&QWidget::update));
    }

    const QFont buttonFont = FontOf({"DejaVu Sans Condensed", "DejaVu Sans"}, 8.25);
    cmdOk = new QPushButton(QStringLiteral("&OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setGeometry(TwipsRect(1320, 1750, 855, 255));
    cmdOk->setFont(buttonFont);
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(TwipsRect(2280, 1750, 855, 255));
    cmdCancel->setFont(buttonFont);
    cmdCancel->setAutoDefault(false);
    connect(cmdOk, &QPushButton::clicked, this, &frmVolume::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmVolume::cmdCancel_Click);

    DragHandle::attach(this);
}

void frmVolume::Form_Load()
{
    ApplyLanguageOnLoad();
    LoadVolumeSettings();
    RefreshTwipsPerPixel(this);
}

void frmVolume::ApplyLanguageOnLoad()
{
    ::ApplyLanguageOnLoad();
}

void frmVolume::LoadVolumeSettings()
{
    MidiChannel = static_cast<std::int16_t>(ReadSetting(Setting::Channel));
    NoteVelocity = static_cast<std::int16_t>(ReadSetting(Setting::Volume));
    PBChannel->setValue(MidiChannel);
    PBVolume->setValue(NoteVelocity);
    // A bar that already stood at the value sends no change; the labels must
    // still drop their design texts.
    RefreshStatus();
}

void frmVolume::RefreshStatus()
{
    lblStatus[kChannelRow]->setText(QString::number(PBChannel->value() + 1));
    lblStatus[kChannelRow]->adjustSize();
    lblStatus[kVolumeRow]->setText(QString::number(PBVolume->value()));
    lblStatus[kVolumeRow]->adjustSize();
}

QProgressBar *frmVolume::barOfRow(int index) const
{
    return index == kChannelRow ? PBChannel : index == kVolumeRow ? PBVolume : nullptr;
}

// The bar refuses a value outside its range, so each row stops at its ends.
void frmVolume::cmdPlus_Click(int index)
{
    if (QProgressBar *bar = barOfRow(index))
        bar->setValue(bar->value() + 1);
}

void frmVolume::cmdMin_Click(int index)
{
    if (QProgressBar *bar = barOfRow(index))
        bar->setValue(bar->value() - 1);
}

void frmVolume::cmdOk_Click()
{
    WriteSetting(Setting::Channel, PBChannel->value());
    WriteSetting(Setting::Volume, PBVolume->value());
    NoteVelocity = static_cast<std::int16_t>(PBVolume->value());
    MidiChannel = static_cast<std::int16_t>(PBChannel->value());
    close();
}

void frmVolume::cmdCancel_Click()
{
    close();
}

void frmVolume::paintEvent(QPaintEvent *)
{
    PaintPanel(this, MidiArt::VolumePanel);
}

void frmVolume::keyPressEvent(QKeyEvent *event)
{
    // Esc is not Cancel here; Enter still presses OK, the default button.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
