#include "midi/frminstrument.h"

#include "app/kit/captions.h"
#include "app/kit/globals.h"
#include "app/kit/modtransparan.h"
#include "app/kit/windowkit.h"
#include "midi/gmnames.h"
#include "midi/modmidi.h"
#include "settings/modregistry.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr std::array<const char *, 12> kBaseKeyNames = {
    "    C", "    C#", "    D", "    D#", "    E", "    F",
    "    F#", "    G", "    G#", "    A", "    A#", "    B",
};

QPointer<frmInstrument> s_instance;

// The caption tables reach the window through its registration.
const CaptionWindow kCaptionWindow("frmInstrument", []() -> QObject * { return frmInstrument::instance(); });

constexpr int kItemHeight = 13; // twelve base keys fill their list without a scroll bar

// A saved list position; anything that is not a position of the list (a
// device unplugged since, a hand-edited value) selects the first entry, so
// the dialog always opens and another choice can be made.
int SavedPosition(const QString &text, int count)
{
    const std::optional<int> pos = SavedWhole(text);
    return pos && *pos >= 0 && *pos < count ? *pos : 0;
}

void AddEntry(QListWidget *list, const QString &text)
{
    auto *item = new QListWidgetItem(text, list);
    item->setSizeHint(QSize(0, kItemHeight));
}

int SelectedPosition(const QListWidget *list)
{
    return std::max(0, list->currentRow());
}

QString SelectedText(const QListWidget *list)
{
    const QListWidgetItem *item = list->currentItem();
    return item ? item->text() : QString();
}

// Black piano lacquer with a soft sheen, a gold pinstripe and the maker's
// name inlaid below the lists, as on a grand piano's fallboard.
QPixmap InstrumentPanel(QSize size, qreal dpr)
{
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();

    QLinearGradient base(0, 0, 0, h);
    base.setColorAt(0, QColor(34, 32, 38));
    base.setColorAt(0.35, QColor(16, 15, 19));
    base.setColorAt(1, QColor(6, 6, 8));
    p.fillRect(QRectF(0, 0, w, h), base);

    // The sheen: a broad, faint diagonal reflection across the lacquer.
    QLinearGradient sheen(0, 0, w, h);
    sheen.setColorAt(0.0, QColor(255, 255, 255, 0));
    sheen.setColorAt(0.30, QColor(255, 255, 255, 0));
    sheen.setColorAt(0.42, QColor(255, 255, 255, 20));
    sheen.setColorAt(0.50, QColor(255, 255, 255, 8));
    sheen.setColorAt(0.62, QColor(255, 255, 255, 0));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 0, w, h), sheen);

    const QColor goldLight(236, 204, 128);
    const QColor gold(198, 156, 72);
    const QColor goldDark(120, 88, 34);

    // Edge: a dark rim, then the pinstripe.
    p.setPen(QPen(QColor(70, 66, 74), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    QLinearGradient stripe(0, 0, w, h);
    stripe.setColorAt(0, goldLight);
    stripe.setColorAt(0.5, gold);
    stripe.setColorAt(1, goldDark);
    p.setPen(QPen(QBrush(stripe), 1.2));
    p.drawRoundedRect(QRectF(2.5, 2.5, w - 5, h - 5), 4, 4);

    // A gold rule between the captions and the lists, fading at its ends.
    QLinearGradient rule(8, 0, w - 8, 0);
    rule.setColorAt(0, QColor(198, 156, 72, 0));
    rule.setColorAt(0.12, QColor(214, 172, 88, 230));
    rule.setColorAt(0.88, QColor(214, 172, 88, 230));
    rule.setColorAt(1, QColor(198, 156, 72, 0));
    p.setPen(QPen(QBrush(rule), 1));
    p.drawLine(QPointF(8, 28.5), QPointF(w - 8, 28.5));

    // The inlaid name: a dark cut beneath, gold above.
    QFont f;
    f.setFamilies({QStringLiteral("URW Gothic"), QStringLiteral("Routed Gothic Wide"), QStringLiteral("DejaVu Sans")});
    f.setPixelSize(10);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 3.2);
    p.setFont(f);
    const QRectF plate(12, h - 24, 140, 14);
    p.setPen(QColor(0, 0, 0, 220));
    p.drawText(plate.translated(0, 1), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ONDAVEL"));
    QLinearGradient letters(0, plate.top(), 0, plate.bottom());
    letters.setColorAt(0, goldLight);
    letters.setColorAt(1, goldDark);
    p.setPen(QPen(QBrush(letters), 1));
    p.drawText(plate, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ONDAVEL"));
    return pm;
}

const QString kInstrumentStyle = QStringLiteral(
    "QListWidget {"
    "  background: rgb(192, 192, 255); color: black;"
    "  border: 1px solid #07070a; outline: 0;"
    "  selection-background-color: #24246e; selection-color: white; }"
    "QListWidget::item { padding: 0px 2px; border: 0px; }"
    "QListWidget::item:selected { background: #24246e; color: white; }"
    "QScrollBar:vertical { width: 9px; margin: 0px; background: #aeaee8; border-left: 1px solid #8c8cd0; }"
    "QScrollBar::handle:vertical { background: #3a3a8a; min-height: 14px; border-radius: 3px; margin: 1px; }"
    "QScrollBar::handle:vertical:hover { background: #4c4cb0; }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: 0px; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"
    "QPushButton {"
    "  color: #1a1408; border: 1px solid #8a6a2a; border-radius: 3px; padding: 0px;"
    "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fffdf4, stop:1 #e4dcc4); }"
    "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #efe8d2); }"
    "QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #d8cfb4, stop:1 #f4efe0); }"
    "QPushButton:default, QPushButton:focus { border: 1px solid #ecc880; }");

} // namespace

frmInstrument *frmInstrument::instance()
{
    if (!s_instance) {
        auto *w = new frmInstrument;
        s_instance = w;
        w->Form_Load();
    }
    return s_instance;
}

bool frmInstrument::exists()
{
    return !s_instance.isNull();
}

frmInstrument::frmInstrument()
{
    SetUpModalDialog(this, QStringLiteral("Instrument"), 4350, 3375, DialogEnd::DeleteOnClose);
    setStyleSheet(kInstrumentStyle);

    // A drafting face, drawn narrow as the captions must fit above the lists.
    QFont labelFont = FontOf({"Routed Gothic", "DejaVu Sans Condensed"}, 9.75);
    labelFont.setStretch(82);
    struct Caption
    {
        const char *text;
        QRect rect;
        Qt::Alignment align;
    };
    const Caption captions[3] = {
        // Each reaches to the next caption, so that longer captions (other
        // languages) are not cut off.
        {"Select Instrument Music :", TwipsRect(120, 120, 1890, 255), Qt::AlignLeft | Qt::AlignVCenter},
        {"Select Midi out :", TwipsRect(2040, 120, 1410, 255), Qt::AlignLeft | Qt::AlignVCenter},
        {"Base Key :", TwipsRect(3435, 120, 870, 255), Qt::AlignCenter},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        auto *label = new QLabel(QString::fromLatin1(captions[i].text), this);
        label->setGeometry(captions[i].rect);
        label->setAlignment(captions[i].align);
        label->setFont(labelFont);
        label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        label->setObjectName(QStringLiteral("Label1%1").arg(i));
        Label1[i] = label;
    }

    const QFont listFont = FontOf({"DejaVu Sans Condensed", "Tahoma", "DejaVu Sans"}, 8.25);
    auto makeList = [&](int left, int width) {
        auto *list = new QListWidget(this);
        list->setGeometry(TwipsRect(left, 480, width, 2400));
        list->setFont(listFont);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setUniformItemSizes(true);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list->setTextElideMode(Qt::ElideRight);
        list->viewport()->setMouseTracking(true);
        list->viewport()->installEventFilter(this);
        return list;
    };
    lstInstrument = makeList(120, 1695);
    lstMidi = makeList(1920, 1455);
    lstBaseKey = makeList(3550, 615);
    for (const char *key : kBaseKeyNames)
        AddEntry(lstBaseKey, QString::fromLatin1(key));

    const QFont buttonFont = FontOf({"DejaVu Sans Condensed", "DejaVu Sans"}, 8.25);
    cmdChoose = new QPushButton(QStringLiteral("&Choose"), this);
    cmdChoose->setObjectName(QStringLiteral("cmdChoose"));
    cmdChoose->setGeometry(TwipsRect(2520, 3000, 735, 255));
    cmdChoose->setFont(buttonFont);
    cmdChoose->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("C&ancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(TwipsRect(3480, 3000, 735, 255));
    cmdCancel->setFont(buttonFont);
    cmdCancel->setAutoDefault(false);
    connect(cmdChoose, &QPushButton::clicked, this, &frmInstrument::cmdChoose_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmInstrument::cmdCancel_Click);

    DragHandle::attach(this);
}

void frmInstrument::Form_Load()
{
    ApplyLanguageOnLoad();
    FillInstruments();
    FillMidiDevices();
    SelectSavedChoices();
    RefreshTwipsPerPixel(this);
}

void frmInstrument::ApplyLanguageOnLoad()
{
    ::ApplyLanguageOnLoad();
}

void frmInstrument::FillInstruments()
{
    for (int program = 0; program < kGeneralMidiProgramCount; ++program)
        AddEntry(lstInstrument, GeneralMidiName(program));
}

void frmInstrument::FillMidiDevices()
{
    AddEntry(lstMidi, QStringLiteral("MIDI Mapper"));
    const QStringList names = MidiOutputNames();
    MidiDeviceCount = static_cast<std::int32_t>(names.size());
    for (int i = 0; i < names.size(); ++i) {
        // A port without a name still needs a line of its own to be chosen by.
        const QString name = names[i].trimmed().isEmpty() ? QStringLiteral("MIDI Out %1").arg(i + 1) : names[i];
        AddEntry(lstMidi, name);
    }
}

void frmInstrument::SelectSavedChoices()
{
    RegKeyPath = kKeyInstrument;
    RegReadString(RegKeyPath, QStringLiteral("Index"), RegValue);
    lstInstrument->setCurrentRow(SavedPosition(RegValue, lstInstrument->count()));
    RegReadString(RegKeyPath, QStringLiteral("Base Key"), RegValue);
    lstBaseKey->setCurrentRow(SavedPosition(RegValue, lstBaseKey->count()));

    RegKeyPath = kKeyMidiDevice;
    RegReadString(RegKeyPath, QStringLiteral("Index"), RegValue);
    lstMidi->setCurrentRow(SavedPosition(RegValue, lstMidi->count()));
}

void frmInstrument::cmdChoose_Click()
{
    const int device = SelectedPosition(lstMidi);
    const int instrument = SelectedPosition(lstInstrument);
    const int baseKey = SelectedPosition(lstBaseKey);

    RegKeyPath = kKeyMidiDevice;
    RegWriteString(RegKeyPath, QStringLiteral("Index"), QString::number(device));
    RegWriteString(RegKeyPath, QStringLiteral("Name"), SelectedText(lstMidi));
    RegKeyPath = kKeyInstrument;
    RegWriteString(RegKeyPath, QStringLiteral("Index"), QString::number(instrument));
    RegWriteString(RegKeyPath, QStringLiteral("Name"), SelectedText(lstInstrument));
    RegWriteString(RegKeyPath, QStringLiteral("Base Key"), QString::number(baseKey));

    BaseKey = static_cast<std::int16_t>(baseKey);
    MidiDeviceId = device - 1;
    // A device that will not open shows its box over this dialog; the
    // instrument is selected and the dialog closes all the same.
    OpenCurrentMidiDevice();
    SelectInstrument(MidiChannel, static_cast<std::int16_t>(instrument));
    close();
}

void frmInstrument::cmdCancel_Click()
{
    close();
}

// The tool tip names the selected entry, not the one under the pointer, so
// a name cut off by the narrow list can be read whole.
void frmInstrument::lstInstrument_MouseMove()
{
    lstInstrument->setToolTip(SelectedText(lstInstrument));
}

void frmInstrument::lstMidi_MouseMove()
{
    lstMidi->setToolTip(SelectedText(lstMidi));
}

void frmInstrument::lstBaseKey_MouseMove()
{
    lstBaseKey->setToolTip(SelectedText(lstBaseKey).trimmed());
}

bool frmInstrument::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        if (watched == lstInstrument->viewport())
            lstInstrument_MouseMove();
        else if (watched == lstMidi->viewport())
            lstMidi_MouseMove();
        else if (watched == lstBaseKey->viewport())
            lstBaseKey_MouseMove();
    }
    return QDialog::eventFilter(watched, event);
}

void frmInstrument::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only now do the lists know their height; bring each choice into view.
    for (QListWidget *list : {lstInstrument, lstMidi, lstBaseKey}) {
        if (list->currentItem())
            list->scrollToItem(list->currentItem(), QAbstractItemView::PositionAtCenter);
    }
}

void frmInstrument::paintEvent(QPaintEvent *)
{
    PaintPanel(this, InstrumentPanel);
}

void frmInstrument::keyPressEvent(QKeyEvent *event)
{
    // Esc is not Cancel here; Enter still presses Choose, the default button.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
