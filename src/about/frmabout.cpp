#include "about/frmabout.h"

#include "about/aboutart.h"
#include "app/kit/modtransparan.h"
#include "app/kit/windowkit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

static QPointer<frmAbout> s_instance;

// The pointer picture lives in this static library, whose resource
// initialiser the linker would otherwise drop.
static void InitAboutResources()
{
    Q_INIT_RESOURCE(about);
}

namespace {

// The faces the box was designed with come first; the free look-alikes after
// them are what a Linux desktop has.
QFont DesignFont(const QStringList &families, double points, bool underline = false)
{
    QFont font;
    font.setFamilies(families);
    // Sizes follow the design's pixel geometry, which assumes 96 dots per inch.
    font.setPixelSize(qRound(points * 96.0 / 72.0));
    font.setBold(true);
    font.setUnderline(underline);
    return font;
}

const QStringList kSansSerif = {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("DejaVu Sans")};

class OutlineShape : public QWidget
{
public:
    explicit OutlineShape(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override { AboutArt::PaintOutline(this); }
};

} // namespace

frmAbout *frmAbout::instance()
{
    if (!s_instance) {
        InitAboutResources();
        s_instance = new frmAbout;
    }
    return s_instance;
}

bool frmAbout::exists()
{
    return !s_instance.isNull();
}

frmAbout::frmAbout()
{
    SetUpModalDialog(this, QStringLiteral("About"), 4365, 2970, DialogEnd::OwnUnload);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AboutArt::BackgroundColour());
    setPalette(pal);
    // Only the background and the resting OK follow the pointer; plain moves
    // over the other labels stop there and never count as the background's.
    setMouseTracking(true);

    // Built bottom of the stacking order first, so each lies over the last.
    Label2 = new QLabel(QStringLiteral("OK"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(TwipsRect(3600, 2400, 615, 255));
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2->setFont(DesignFont(kSansSerif, 9.75, true));
    Label2->setStyleSheet(AboutArt::RestingOkStyle());
    Label2->setCursor(AboutArt::PointingHand());
    Label2->setMouseTracking(true);
    Label2->installEventFilter(this);

    Label3 = new QLabel(QStringLiteral("OK"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(TwipsRect(3600, 2400, 615, 330));
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label3->setFont(DesignFont(kSansSerif, 12, true));
    Label3->setStyleSheet(AboutArt::PointedOkStyle());
    Label3->setCursor(AboutArt::PointingHand());
    Label3->installEventFilter(this);
    Label3->hide();

    Label4 = new QLabel(QStringLiteral("ONDAVEL"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(TwipsRect(120, 240, 4095, 710));
    Label4->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label4->setFont(DesignFont({QStringLiteral("Rockwell"), QStringLiteral("Roboto Slab"),
                                QStringLiteral("DejaVu Serif")},
                               18));
    Label4->setStyleSheet(AboutArt::TitleStyle());

    Shape1 = new OutlineShape(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(TwipsRect(0, 45, 4320, 2895));

    // The design's line names Windows; here it says what this build needs.
    Label6 = new QLabel(QStringLiteral("For Linux with Qt 6 or higher"), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label6->setFont(DesignFont({QStringLiteral("News Gothic MT"), QStringLiteral("Liberation Sans Narrow"),
                                QStringLiteral("DejaVu Sans Condensed")},
                               14.25));
    Label6->setStyleSheet(AboutArt::RequirementStyle());
    // Sized to its text, about the centre of the place the design gives it.
    const QRect place = TwipsRect(120, 645, 4095, 345);
    Label6->adjustSize();
    Label6->move(place.center().x() - Label6->width() / 2, place.top());
}

void frmAbout::mouseMoveEvent(QMouseEvent *)
{
    Form_MouseMove();
}

bool frmAbout::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    if (label != Label2 && label != Label3)
        return QDialog::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseMove:
        if (label == Label2)
            Label2_MouseMove();
        return true;
    case QEvent::MouseButtonPress:
        return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    case QEvent::MouseButtonRelease: {
        // A click is a left press and release on the same label.
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton || !label->rect().contains(me->position().toPoint()))
            return false;
        if (label == Label2)
            Label2_Click();
        else
            Label3_Click();
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void frmAbout::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Label2_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmAbout::Form_MouseMove()
{
    Label2->setVisible(true);
    Label2->setEnabled(true);
    Label3->setVisible(false);
}

void frmAbout::Label2_MouseMove()
{
    Label2->setEnabled(false);
    Label3->setVisible(true);
}

void frmAbout::Label2_Click()
{
    Unload();
}

void frmAbout::Label3_Click()
{
    Unload();
}

void frmAbout::reject()
{
    Unload();
}

void frmAbout::Unload()
{
    // Gone at once for everyone who asks; the object itself goes once the
    // event that closed it has been handled.
    s_instance = nullptr;
    done(QDialog::Accepted);
    deleteLater();
}
