#pragma once

// How the About box looks: the colours of its labels, the orange outline and
// the pointing hand over either OK.

#include <QColor>
#include <QCursor>
#include <QString>

class QWidget;

namespace AboutArt {

QColor BackgroundColour();
QString RestingOkStyle();  // greyed while the pointer is over it
QString PointedOkStyle();
QString TitleStyle();
QString RequirementStyle();
void PaintOutline(QWidget *shape);
QCursor PointingHand();

} // namespace AboutArt
