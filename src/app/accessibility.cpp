#include "app/accessibility.h"

#include "app/frmutama.h"
#include "app/keyimage.h"
#include "app/kit/keyboardport.h"
#include "midi/notenames.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace {

class KeyAccessible : public QAccessibleWidget
{
public:
    explicit KeyAccessible(KeyImage *key)
        : QAccessibleWidget(key, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return KeyAccessibleName(key()->index(), key()->labelText());
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (auto *piano = qobject_cast<frmUtama *>(key()->parentWidget()))
            s.pressed = piano->keyShowsPressed(key()->index());
        return s;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    // The key goes down now and comes up after a moment, so that the note
    // is heard, by the road a mouse press and its release take.
    void doAction(const QString &name) override
    {
        if (name != pressAction())
            return;
        const auto index = static_cast<std::int16_t>(key()->index());
        PressPianoKey(index);
        QTimer::singleShot(kKeyActionHoldMs, key(), [index] { ReleasePianoKey(index); });
    }

private:
    KeyImage *key() const { return static_cast<KeyImage *>(widget()); }
};

// The labels of the piano window and the About box. Those that act as
// buttons (the menu labels, the OK labels) are buttons named by their
// captions, whose press is a left click on whatever the pointer would find at
// the label's centre (the OK under the pointer covers the resting one),
// posted, so that a menu it opens does not hold up the caller; the others
// are text. A label's face can be asked for while it is being made, before
// it has its name, so which it is is decided at each question.
class LabelAccessible : public QAccessibleWidget
{
public:
    explicit LabelAccessible(QLabel *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    QAccessible::Role role() const override
    {
        switch (kind()) {
        case Kind::MenuButton:
            return QAccessible::ButtonMenu;
        case Kind::Button:
            return QAccessible::Button;
        case Kind::Text:
            break;
        }
        return QAccessible::StaticText;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QLabel *>(widget())->text().remove(QLatin1Char('&'));
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        if (kind() == Kind::Text)
            return {};
        return {pressAction()};
    }

    void doAction(const QString &name) override
    {
        if (name != pressAction() || kind() == Kind::Text)
            return;
        QWidget *window = widget()->window();
        const QPoint centre = widget()->mapTo(window, widget()->rect().center());
        QWidget *target = window->childAt(centre);
        if (!target)
            return;
        const QPointF local = target->mapFrom(window, centre);
        const QPointF global = window->mapToGlobal(QPointF(centre));
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QCoreApplication::postEvent(target,
                                        new QMouseEvent(type, local, global, Qt::LeftButton, held, Qt::NoModifier));
        }
    }

private:
    enum class Kind { Text, Button, MenuButton };

    Kind kind() const
    {
        const QString name = widget()->objectName();
        const QByteArray window = widget()->window()->metaObject()->className();
        if (window == "frmUtama" && name.startsWith(QLatin1String("lblMenu")))
            return Kind::MenuButton;
        if (window == "frmAbout" && (name == QLatin1String("Label2") || name == QLatin1String("Label3")))
            return Kind::Button;
        return Kind::Text;
    }
};

QAccessibleInterface *Factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("KeyImage"))
        return new KeyAccessible(static_cast<KeyImage *>(object));
    if (className == QLatin1String("QLabel")) {
        auto *label = static_cast<QLabel *>(object);
        const QByteArray window = label->window()->metaObject()->className();
        if (window == "frmUtama" || window == "frmAbout")
            return new LabelAccessible(label);
    }
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(Factory);
}

QString KeyAccessibleName(int index, const QString &label)
{
    const QString note = KeyNoteName(index, CurrentNoteNaming());
    // A label of note names says the name again; it is said once.
    return label.isEmpty() || label == note ? note : note + QLatin1Char(' ') + label;
}
