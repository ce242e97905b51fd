#include "midi/frminstrument.h"

#include "app/kit/captions.h"
#include "app/kit/globals.h"
#include "app/kit/modtransparan.h"
#include "app/kit/windowkit.h"
#include "midi/gmnames.h"
#include "midi/midiart.h"
#include "midi/modmidi.h"
#include "settings/settingstable.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <array>
#include <tuple>

namespace {

constexpr std::array<const char *, 12> kBaseKeyNames = {
    "    C", "    C#", "    D", "    D#", "    E", "    F",
    "    F#", "    G", "    G#", "    A", "    A#", "    B",
};

QPointer<frmInstrument> s_instance;

// The caption tables reach the window through its registration.
const CaptionWindow kCaptionWindow("frmInstrument", []() -> QObject * { return frmInstrument::instance(); });

constexpr int kItemHeight = 13; // twelve base keys fill their list without a scroll bar

// A saved list position beyond the list (a device unplugged since) selects
// the first entry, so the dialog always opens and another choice can be made.
int PositionIn(const QListWidget *list, int position)
{
    return position < list->count() ? position : 0;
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
    setStyleSheet(MidiArt::InstrumentStyle());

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
        label->setStyleSheet(MidiArt::InstrumentCaptionStyle());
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
    // A list says nothing of what it chooses; assistive technology is told.
    for (auto [list, name, spoken] : {std::tuple{lstInstrument, "lstInstrument", "Instrument"},
                                      {lstMidi, "lstMidi", "Midi Out"}, {lstBaseKey, "lstBaseKey", "Base Key"}}) {
        list->setObjectName(QString::fromLatin1(name));
        list->setAccessibleName(QString::fromLatin1(spoken));
    }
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
    m_outputs = MidiOutputList();
    MidiDeviceCount = static_cast<std::int32_t>(m_outputs.size() - 1);
    for (const QString &name : m_outputs)
        AddEntry(lstMidi, name);
}

void frmInstrument::SelectSavedChoices()
{
    lstInstrument->setCurrentRow(PositionIn(lstInstrument, ReadSetting(Setting::InstrumentIndex)));
    lstBaseKey->setCurrentRow(PositionIn(lstBaseKey, ReadSetting(Setting::BaseKey)));
    lstMidi->setCurrentRow(PositionIn(lstMidi, SavedMidiDevicePosition(m_outputs)));
}

void frmInstrument::cmdChoose_Click()
{
    const int device = SelectedPosition(lstMidi);
    const int instrument = SelectedPosition(lstInstrument);
    const int baseKey = SelectedPosition(lstBaseKey);

    WriteSetting(Setting::MidiDeviceIndex, device);
    WriteSetting(Setting::MidiDeviceName, SelectedText(lstMidi));
    WriteSetting(Setting::InstrumentIndex, instrument);
    WriteSetting(Setting::InstrumentName, SelectedText(lstInstrument));
    WriteSetting(Setting::BaseKey, baseKey);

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
    PaintPanel(this, MidiArt::InstrumentPanel);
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
