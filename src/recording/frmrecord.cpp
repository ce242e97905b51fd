#include "recording/frmrecord.h"

#include "app/kit/captions.h"
#include "app/kit/commondialog.h"
#include "app/kit/globals.h"
#include "app/kit/modtransparan.h"
#include "app/kit/windowkit.h"
#include "recording/modrecord.h"
#include "recording/recordart.h"
#include "recording/recordformat.h"
#include "recording/recordtext.h"
#include "recording/waveplayer.h"
#include "settings/modregistry.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

QPointer<frmRecord> s_instance;

// The caption tables reach the window through its registration.
const CaptionWindow kCaptionWindow("frmRecord", []() -> QObject * { return frmRecord::instance(); });

// A frame in the filled, etched manner of the window: the caption, if any,
// sits in a gap of the top edge.
class FrameBox final : public QGroupBox
{
public:
    explicit FrameBox(QWidget *parent)
        : QGroupBox(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override { RecordArt::PaintFrame(this); }
};

// A label whose text shrinks to its width rather than lose its end: the size
// of a long recording has more digits than the place leaves room for.
class FitLabel final : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override { RecordArt::PaintFittedText(this); }
};

} // namespace

PictureButton::PictureButton(const QPixmap &picture, QWidget *parent)
    : QAbstractButton(parent)
    , m_picture(picture)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::paintEvent(QPaintEvent *)
{
    RecordArt::PaintPictureButton(this, m_picture);
}

SourceButton::SourceButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SourceButton::sizeHint() const
{
    return RecordArt::SourceButtonSize(this);
}

void SourceButton::paintEvent(QPaintEvent *)
{
    RecordArt::PaintSourceButton(this);
}

frmRecord *frmRecord::instance()
{
    if (!s_instance) {
        auto *w = new frmRecord;
        s_instance = w;
        w->Form_Load();
    }
    return s_instance;
}

bool frmRecord::exists()
{
    return !s_instance.isNull();
}

frmRecord::frmRecord()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
    , cdlg(std::make_unique<CommonDialog>())
    , MMC(std::make_unique<WavePlayer>())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Record Control"));
    setFixedSize(TwipsToPixels(3510), TwipsToPixels(2745));
    setFont(FontOf({"Liberation Sans", "DejaVu Sans"}, 8.25));

    // A shape takes no mouse: pressing on it drags the window.
    Shape1 = new QWidget(this);
    Shape1->setGeometry(TwipsRect(120, 120, 3255, 2535));
    Shape1->setAutoFillBackground(true);
    QPalette fill = Shape1->palette();
    fill.setColor(QPalette::Window, RecordArt::ShapeColour());
    Shape1->setPalette(fill);
    Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);

    picClose = new PictureButton(RecordArt::ClosePicture(TwipsToPixels(240), TwipsToPixels(210)), this);
    picClose->setGeometry(TwipsRect(3120, 120, 240, 210));
    picClose->setObjectName(QStringLiteral("picClose"));
    picClose->setAccessibleName(QStringLiteral("Close"));
    picClose->setToolTip(QStringLiteral("Close"));
    // The window closes from the keyboard too: Tab to the picture, then Space.
    picClose->setFocusPolicy(Qt::TabFocus);

    Frame3 = new FrameBox(this);
    Frame3->setGeometry(TwipsRect(240, 240, 3015, 735));
    cmdRecord = new QPushButton(QStringLiteral("&Record"), Frame3);
    cmdRecord->setObjectName(QStringLiteral("cmdRecord"));
    cmdRecord->setGeometry(TwipsRect(120, 240, 855, 375));
    cmdPlay = new QPushButton(QStringLiteral("&Play"), Frame3);
    cmdPlay->setObjectName(QStringLiteral("cmdPlay"));
    cmdPlay->setGeometry(TwipsRect(1200, 240, 780, 375));
    cmdPlay->setEnabled(false);
    cmdStop = new QPushButton(QStringLiteral("&Stop"), Frame3);
    cmdStop->setObjectName(QStringLiteral("cmdStop"));
    cmdStop->setGeometry(TwipsRect(2160, 240, 735, 375));
    cmdStop->setEnabled(false);
    makeDefault(cmdRecord);

    Frame2 = new FrameBox(this);
    Frame2->setGeometry(TwipsRect(240, 960, 3015, 855));
    const QFont labelFont = FontOf({"Routed Gothic", "DejaVu Sans"}, 9.75, true);
    auto label = [&](const QString &text, int left, int top, bool fit = false) {
        QLabel *l = fit ? new FitLabel(text, Frame2) : new QLabel(text, Frame2);
        l->setFont(labelFont);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(pal);
        // A value reaches to the frame's inner edge, so that a long size fits.
        const QRect at = TwipsRect(left, top, 0, 0);
        const int width = fit ? Frame2->width() - at.left() - 3 : l->sizeHint().width();
        l->setGeometry(at.left(), at.top(), width, l->sizeHint().height());
        return l;
    };
    Label4[0] = label(QStringLiteral("Time Recording"), 120, 240);
    lblTime = label(QStringLiteral("00:00"), 1920, 240, true);
    Label4[1] = label(QStringLiteral("File Size"), 120, 480);
    lblSize = label(QStringLiteral("bytes"), 1920, 480, true);

    Frame1 = new FrameBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setTitle(QStringLiteral("File Save"));
    Frame1->setGeometry(TwipsRect(240, 1800, 3015, 615));
    txtFileName = new QLineEdit(Frame1);
    txtFileName->setObjectName(QStringLiteral("txtFileName"));
    txtFileName->setAccessibleName(QStringLiteral("File name"));
    txtFileName->setGeometry(TwipsRect(120, 240, 2160, 285));
    txtFileName->setReadOnly(true);
    txtFileName->setFocusPolicy(Qt::NoFocus);
    // The default file, until the user chooses one.
    txtFileName->setText(QDir::toNativeSeparators(QDir::home().filePath(QStringLiteral("Recorded.wav"))));
    connect(txtFileName, &QLineEdit::textChanged, txtFileName, [this](const QString &text) {
        // The end of a long path is the part that tells files apart.
        txtFileName->setToolTip(text);
        txtFileName->setCursorPosition(static_cast<int>(text.size()));
    });
    txtFileName->setToolTip(txtFileName->text());
    txtFileName->setCursorPosition(static_cast<int>(txtFileName->text().size()));
    cmdChoose = new QPushButton(QStringLiteral("..."), Frame1);
    cmdChoose->setObjectName(QStringLiteral("cmdChoose"));
    cmdChoose->setAccessibleName(QStringLiteral("Choose file"));
    cmdChoose->setGeometry(TwipsRect(2400, 240, 375, 260));
    cmdChoose->setFont(FontOf({"Liberation Sans", "DejaVu Sans"}, 8.25, true));

    Timer1 = new QTimer(this);
    Timer1->setInterval(10);

    // In the strip of Frame3 above the buttons, which holds nothing else; the
    // caption's width follows the language, and the choice follows it.
    auto *strip = new QWidget(Frame3);
    strip->setGeometry(TwipsRect(120, 15, 2775, 210));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    lblSource = new QLabel(QStringLiteral("Source:"), strip);
    lblSource->setObjectName(QStringLiteral("lblSource"));
    cmdSource = new SourceButton(strip);
    cmdSource->setObjectName(QStringLiteral("cmdSource"));
    cmdSource->setAccessibleName(QStringLiteral("Record source"));
    for (QWidget *part : std::initializer_list<QWidget *>{lblSource, cmdSource}) {
        part->setFont(FontOf({"Liberation Sans", "DejaVu Sans"}, 7, part == cmdSource));
        QPalette pal = part->palette();
        pal.setColor(QPalette::WindowText, RecordArt::CaptionColour());
        pal.setColor(QPalette::ButtonText, RecordArt::CaptionColour());
        part->setPalette(pal);
    }
    row->addWidget(lblSource);
    row->addWidget(cmdSource);
    row->addStretch(1);
    mnuSource = new QMenu(this);
    auto *sources = new QActionGroup(mnuSource);
    struct SourceItem
    {
        RecordSource source;
        const char *caption;
        const char *name;
    };
    const SourceItem kSources[] = {{RecordSource::Piano, "Piano", "mnuSourcePiano"},
                                   {RecordSource::DesktopSound, "Desktop sound", "mnuSourceDesktop"},
                                   {RecordSource::Microphone, "Microphone / line in", "mnuSourceInput"}};
    for (const auto &[source, caption, name] : kSources) {
        QAction *item = mnuSource->addAction(QString::fromLatin1(caption));
        item->setObjectName(QString::fromLatin1(name));
        item->setCheckable(true);
        sources->addAction(item);
        mnuSourceItem[static_cast<std::size_t>(source)] = item;
        connect(item, &QAction::triggered, this, [this, source = source] { mnuSource_Click(source); });
        // A new language reaches the items; the button shows the checked one.
        connect(item, &QAction::changed, this, &frmRecord::ShowSourceChoice);
    }
    connect(cmdSource, &QAbstractButton::clicked, this, &frmRecord::cmdSource_Click);

    connect(cmdRecord, &QPushButton::clicked, this, &frmRecord::cmdRecord_Click);
    connect(cmdStop, &QPushButton::clicked, this, &frmRecord::cmdStop_Click);
    connect(cmdPlay, &QPushButton::clicked, this, &frmRecord::cmdPlay_Click);
    connect(cmdChoose, &QPushButton::clicked, this, &frmRecord::cmdChoose_Click);
    connect(picClose, &QAbstractButton::clicked, this, &frmRecord::picClose_Click);
    connect(Timer1, &QTimer::timeout, this, &frmRecord::Timer1_Timer);

    DragHandle::attach(this);
}

frmRecord::~frmRecord() = default;

void frmRecord::Form_Load()
{
    LoadRecordFormat();
    ShowRecordSource();
    ApplyLanguageOnLoad();
    RefreshTwipsPerPixel(this);
}

void frmRecord::LoadRecordFormat()
{
    ReadRecordFormat();
}

void frmRecord::ApplyLanguageOnLoad()
{
    ::ApplyLanguageOnLoad();
}

void frmRecord::ShowRecordSource()
{
    mnuSourceItem[static_cast<std::size_t>(ReadRecordSource())]->setChecked(true);
    ShowSourceChoice();
}

void frmRecord::ShowSourceChoice()
{
    for (QAction *item : mnuSourceItem) {
        if (item && item->isChecked())
            cmdSource->setText(item->text());
    }
}

void frmRecord::cmdSource_Click()
{
    mnuSource->popup(cmdSource->mapToGlobal(QPoint(0, cmdSource->height())));
}

void frmRecord::mnuSource_Click(RecordSource source)
{
    WriteRecordSource(source);
    ShowRecordSource();
}

void frmRecord::makeDefault(QPushButton *button)
{
    for (QPushButton *b : {cmdRecord, cmdPlay, cmdStop})
        b->setDefault(b == button);
}

void frmRecord::cmdRecord_Click()
{
    if (txtFileName->text().isEmpty())
        return;
    // An existing file of that name stays until the new recording replaces it.
    IsRecording = true;
    Label4[0]->setText(QStringLiteral("Time Recording"));
    cmdStop->setEnabled(true);
    makeDefault(cmdStop);
    cmdPlay->setEnabled(false);
    cmdChoose->setEnabled(false);
    picClose->setEnabled(false);
    // What the recording takes is what the window shows.
    ShowRecordSource();
    cmdSource->setEnabled(false);

    const QPointer<frmRecord> self(this);
    QString fileName = QDir::fromNativeSeparators(txtFileName->text());
    RecordWave(fileName);
    if (!self)
        return;
    if (QDir::toNativeSeparators(fileName) != txtFileName->text())
        txtFileName->setText(QDir::toNativeSeparators(fileName));
    // A recording that ended by itself (it failed, or never started) leaves
    // the window as Stop would.
    if (IsRecording)
        cmdStop_Click();
}

void frmRecord::cmdStop_Click()
{
    if (IsRecording) {
        if (!cmdRecord->isEnabled())
            Recording = false;
        IsRecording = false;
    } else {
        StopPlayback();
    }
    cmdRecord->setEnabled(true);
    cmdStop->setEnabled(false);
    cmdPlay->setEnabled(true);
    cmdChoose->setEnabled(true);
    picClose->setEnabled(true);
    cmdSource->setEnabled(true);
}

void frmRecord::cmdPlay_Click()
{
    if (!IsRecording)
        StartPlayback();
    cmdPlay->setEnabled(false);
    cmdRecord->setEnabled(false);
    cmdStop->setEnabled(true);
    cmdChoose->setEnabled(false);
    cmdSource->setEnabled(false);
}

void frmRecord::StartPlayback()
{
    MMC->FileName = QDir::fromNativeSeparators(txtFileName->text());
    MMC->setCommand(QStringLiteral("Open"));
    MMC->setCommand(QStringLiteral("Play"));
    RecordedLength = lblTime->text();
    StartSeconds = WholeSeconds(RecordClockSeconds());
    Label4[0]->setText(QStringLiteral("Time Playing"));
    Timer1->start();
}

void frmRecord::StopPlayback()
{
    MMC->setCommand(QStringLiteral("Stop"));
    MMC->setCommand(QStringLiteral("Close"));
}

void frmRecord::Timer1_Timer()
{
    const QString elapsed = ElapsedTimeText();
    lblTime->setText(elapsed);
    // A player whose sound server went away ends the playback there.
    if (elapsed == RecordedLength || !MMC->failure().isEmpty()) {
        cmdStop_Click();
        Timer1->stop();
    }
}

void frmRecord::cmdChoose_Click()
{
    cdlg->Filter = QStringLiteral("Wav File|*.wav");
    cdlg->DefaultExt = QStringLiteral("wav");
    // Choosing a name replaces nothing yet; the recorder replaces the file
    // only once a new recording is complete.
    cdlg->ConfirmOverwrite = false;
    // After a Cancel the box shows the name the dialog still holds, empty
    // until one was chosen.
    cdlg->ShowSave(this);
    txtFileName->setText(QDir::toNativeSeparators(cdlg->FileName));
}

void frmRecord::picClose_Click()
{
    close();
}

void frmRecord::closeEvent(QCloseEvent *event)
{
    // A recording is never thrown away by closing its window; Stop ends it.
    if (IsRecording) {
        event->ignore();
        return;
    }
    Timer1->stop();
    StopPlayback();
    event->accept();
    // The next reference makes a fresh window, even before this one is gone.
    if (s_instance == this)
        s_instance = nullptr;
}

void frmRecord::showEvent(QShowEvent *event)
{
    // The output may have changed since the window was made, and with it the
    // source a recording takes when none is chosen.
    if (!IsRecording)
        ShowRecordSource();
    QWidget::showEvent(event);
}

void frmRecord::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (QPushButton *b : {cmdRecord, cmdPlay, cmdStop}) {
            if (b->isDefault() && b->isEnabled()) {
                b->click();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

void frmRecord::paintEvent(QPaintEvent *)
{
    RecordArt::PaintBackground(this);
}
