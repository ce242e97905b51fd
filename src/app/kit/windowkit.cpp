#include "app/kit/windowkit.h"

#include "app/kit/modtransparan.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <map>
#include <tuple>

namespace {

// Centres its dialog each time the program shows it. Qt's own placement
// allows for a title bar and frame, which these dialogs do not have, and so
// sits them 40 pixels too high. A show the window system sends (the desktop
// restoring the program) leaves the dialog where the user put it.
class CentreOnShow final : public QObject
{
public:
    explicit CentreOnShow(QWidget *dialog)
        : QObject(dialog)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Ahead of the dialog's own show handling, which then keeps the
        // position as one that was chosen.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched == parent())
            CentreOverOwner(static_cast<QWidget *>(watched));
        return false;
    }
};

// The panels painted so far, by painter, size and device pixel ratio. They
// go as the application object ends: no pixmap may outlive it.
using PanelKey = std::tuple<PanelPainter, int, int, qreal>;
std::map<PanelKey, QPixmap> &Panels()
{
    static std::map<PanelKey, QPixmap> panels;
    static const bool clearedAtEnd = (qAddPostRoutine([] { panels.clear(); }), true);
    Q_UNUSED(clearedAtEnd);
    return panels;
}

} // namespace

QFont FontOf(std::initializer_list<const char *> families, qreal points, bool bold)
{
    QStringList list;
    for (const char *f : families)
        list << QString::fromLatin1(f);
    QFont font;
    font.setFamilies(list);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

namespace {

QPointer<QWidget> s_dialogOwner;

} // namespace

QWidget *DialogOwner()
{
    return s_dialogOwner;
}

void SetDialogOwner(QWidget *owner)
{
    s_dialogOwner = owner;
}

void CentreOverOwner(QWidget *dialog)
{
    const QWidget *owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!owner)
        return;
    QRect r(QPoint(), dialog->size());
    r.moveCenter(owner->geometry().center());
    if (const QScreen *screen = owner->screen()) {
        const QRect avail = screen->availableGeometry();
        r.moveLeft(std::clamp(r.left(), avail.left(), std::max(avail.left(), avail.right() - r.width() + 1)));
        r.moveTop(std::clamp(r.top(), avail.top(), std::max(avail.top(), avail.bottom() - r.height() + 1)));
    }
    dialog->move(r.topLeft());
}

void SetUpModalDialog(QDialog *dialog, const QString &caption, int widthTwips, int heightTwips, DialogEnd end)
{
    dialog->setParent(DialogOwner(), Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setObjectName(QString::fromLatin1(dialog->metaObject()->className()));
    dialog->setWindowTitle(caption);
    dialog->setAttribute(Qt::WA_DeleteOnClose, end == DialogEnd::DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setFixedSize(TwipsRect(0, 0, widthTwips, heightTwips).size());
    dialog->installEventFilter(new CentreOnShow(dialog));
}

void PaintPanel(QWidget *window, PanelPainter paint)
{
    const qreal dpr = window->devicePixelRatioF();
    std::map<PanelKey, QPixmap> &pictures = Panels();
    const PanelKey key{paint, window->width(), window->height(), dpr};
    auto found = pictures.find(key);
    if (found == pictures.end())
        found = pictures.emplace(key, paint(window->size(), dpr)).first;
    QPainter p(window);
    p.drawPixmap(0, 0, found->second);
}
