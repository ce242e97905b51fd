#include "midi/frmvolume.h"

#include "app/kit/captions.h"
#include "app/kit/globals.h"
#include "app/kit/modtransparan.h"
#include "app/kit/windowkit.h"
#include "settings/settingstable.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>

#include <vector>

namespace {

QPointer<frmVolume> s_instance;

// The caption tables reach the window through its registration.
const CaptionWindow kCaptionWindow("frmVolume", []() -> QObject * { return frmVolume::instance(); });

constexpr int kChannelRow = 0;
constexpr int kVolumeRow = 2;

// The rounded plate behind the two rows. Like every shape it takes no mouse
// input, so a press on it drags the dialog. It carries the dark windows that
// the red value labels sit in: red on the plate's blue alone reads poorly.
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
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient fill(0, 0, 0, height());
        fill.setColorAt(0, QColor(146, 146, 255));
        fill.setColorAt(0.5, QColor(128, 128, 255));
        fill.setColorAt(1, QColor(112, 112, 236));
        p.setPen(QPen(QColor(58, 58, 128), 1));
        p.setBrush(fill);
        p.drawRoundedRect(r, 7, 7);
        p.setPen(QPen(QColor(255, 255, 255, 110), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);

        for (const QRect &w : m_readouts) {
            const QRectF lr = QRectF(w).adjusted(0.5, 0.5, -0.5, -0.5);
            QLinearGradient glass(0, lr.top(), 0, lr.bottom());
            glass.setColorAt(0, QColor(14, 6, 8));
            glass.setColorAt(1, QColor(38, 16, 18));
            p.setPen(QPen(QColor(40, 40, 96), 1));
            p.setBrush(glass);
            p.drawRoundedRect(lr, 2.5, 2.5);
            p.setPen(QPen(QColor(255, 255, 255, 120), 1));
            p.drawLine(QPointF(lr.left() + 2, lr.bottom() + 1), QPointF(lr.right() - 2, lr.bottom() + 1));
        }
    }

private:
    std::vector<QRect> m_readouts;
};

// Brushed aluminium with a bevelled edge, four screws and a speaker grille:
// the face plate of a small desk synthesizer.
QPixmap VolumePanel(QSize size, qreal dpr)
{
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = size.width();
    const int h = size.height();

    QLinearGradient base(0, 0, 0, h);
    base.setColorAt(0, QColor(226, 228, 232));
    base.setColorAt(0.45, QColor(204, 207, 212));
    base.setColorAt(1, QColor(182, 186, 193));
    p.fillRect(QRect(0, 0, w, h), base);

    // The brushing: fine horizontal streaks, lighter and darker, always the same.
    QRandomGenerator rng(0x0d4e);
    const qreal step = 1.0 / dpr;
    for (qreal y = 0; y < h; y += step) {
        qreal x = -rng.bounded(40);
        while (x < w) {
            const qreal len = 8 + rng.bounded(60);
            const bool light = rng.bounded(2) == 0;
            const int alpha = 10 + rng.bounded(26);
            p.setPen(QPen(light ? QColor(255, 255, 255, alpha) : QColor(60, 64, 72, alpha), step));
            p.drawLine(QPointF(x, y + step / 2), QPointF(x + len, y + step / 2));
            x += len + rng.bounded(12);
        }
    }

    // Bevel: light from the top left.
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    p.drawLine(QPointF(0.5, 0.5), QPointF(w - 1, 0.5));
    p.drawLine(QPointF(0.5, 0.5), QPointF(0.5, h - 1));
    p.setPen(QPen(QColor(90, 94, 102), 1));
    p.drawLine(QPointF(0.5, h - 0.5), QPointF(w - 0.5, h - 0.5));
    p.drawLine(QPointF(w - 0.5, 0.5), QPointF(w - 0.5, h - 0.5));
    p.setPen(QPen(QColor(120, 124, 132, 140), 1));
    p.drawRect(QRectF(2.5, 2.5, w - 5, h - 5));

    // Speaker grille in the free corner beside the title.
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 13; ++col) {
            const QPointF c(146.0 + col * 5 + (row % 2) * 2.5, 13.0 + row * 5);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 150));
            p.drawEllipse(c + QPointF(0.4, 0.5), 1.5, 1.5);
            p.setBrush(QColor(34, 36, 42));
            p.drawEllipse(c, 1.35, 1.35);
        }
    }

    // Screws, slots turned every which way as a fitter leaves them.
    const QPointF screws[] = {{6, 6}, {w - 6.0, 6}, {6, h - 6.0}, {w - 6.0, h - 6.0}};
    const qreal slotAngle[] = {20, 75, 130, 160};
    for (int i = 0; i < 4; ++i) {
        const QPointF c = screws[i];
        QRadialGradient head(c - QPointF(0.8, 0.8), 3.2);
        head.setColorAt(0, QColor(250, 250, 252));
        head.setColorAt(1, QColor(140, 144, 152));
        p.setPen(QPen(QColor(96, 100, 108), 0.6));
        p.setBrush(head);
        p.drawEllipse(c, 2.6, 2.6);
        p.save();
        p.translate(c);
        p.rotate(slotAngle[i]);
        p.setPen(QPen(QColor(70, 74, 82), 0.8));
        p.drawLine(QPointF(-1.9, 0), QPointF(1.9, 0));
        p.restore();
    }
    return pm;
}

const QString kVolumeStyle = QStringLiteral(
    "QPushButton {"
    "  color: #101018; border: 1px solid #4a4e5a; border-radius: 3px; padding: 0px;"
    "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfbfd, stop:1 #c6c9d1); }"
    "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #d6d9e2); }"
    "QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #b4b8c2, stop:1 #e0e2e8); }"
    "QPushButton:default { border: 1px solid #262a8a; }"
    "QPushButton:focus { border: 1px solid #262a8a; }"
    "QProgressBar {"
    "  border: 1px solid #2a2a58; border-radius: 2px;"
    "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #10101c, stop:1 #2a2a40); }"
    "QProgressBar::chunk {"
    "  border-radius: 1px;"
    "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffd36a, stop:0.5 #ffaa1e, stop:1 #d97800); }");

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
    setStyleSheet(kVolumeStyle);

    Label1 = new QLabel(QStringLiteral("VOLUME CONTROL"), this);
    Label1->setGeometry(TwipsRect(120, 240, 1785, 240));
    Label1->setFont(FontOf({"URW Gothic", "TeX Gyre Adventor", "DejaVu Sans"}, 9.75, true));
    Label1->setStyleSheet(QStringLiteral("color: #16161c; background: transparent;"));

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
    const QString labelStyle = QStringLiteral("color: #0c0c20; background: transparent;");

    struct Row
    {
        int index;
        const char *caption;
        int captionTop, controlTop, statusTop;
        const char *statusText;
    };
    const Row rows[] = {
        {kChannelRow, "Channel  :", 720, 795, 765, "15"},
        {kVolumeRow, "Volume   :", 1080, 1200, 1200, "127"},
    };
    for (const Row &row : rows) {
        const auto i = static_cast<std::size_t>(row.index);
        lblOption[i] = new QLabel(QString::fromLatin1(row.caption), this);
        // Both reach to the "-" button, a little wider than drawn, so the colon shows.
        lblOption[i]->setObjectName(QStringLiteral("lblOption%1").arg(row.index));
        lblOption[i]->setGeometry(TwipsRect(240, row.captionTop, 825, 285));
        lblOption[i]->setFont(optionFont);
        lblOption[i]->setStyleSheet(labelStyle);

        cmdMin[i] = new QPushButton(QStringLiteral("-"), this);
        cmdMin[i]->setGeometry(TwipsRect(1080, row.controlTop, 255, 195));
        cmdMin[i]->setFont(stepFont);
        cmdMin[i]->setAutoDefault(false);

        auto *bar = new QProgressBar(this);
        bar->setGeometry(TwipsRect(1320, row.controlTop, 1095, 195));
        bar->setTextVisible(false);
        (row.index == kChannelRow ? PBChannel : PBVolume) = bar;

        cmdPlus[i] = new QPushButton(QStringLiteral("+"), this);
        cmdPlus[i]->setGeometry(TwipsRect(2400, row.controlTop, 255, 195));
        cmdPlus[i]->setFont(stepFont);
        cmdPlus[i]->setAutoDefault(false);

        lblStatus[i] = new QLabel(QString::fromLatin1(row.statusText), this);
        lblStatus[i]->move(TwipsRect(2760, row.statusTop, 0, 0).topLeft());
        lblStatus[i]->setFont(statusFont);
        lblStatus[i]->setStyleSheet(QStringLiteral("color: rgb(255, 48, 40); background: transparent;"));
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
    PaintPanel(this, VolumePanel);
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
