#pragma once

// How the MIDI dialogs look: the Instrument dialog's black lacquer panel and
// the Volume Control's aluminium face plate, each painted in code at the
// dialog's size, the volume plate behind the two rows, and the style sheets
// of their controls.

#include <QPixmap>
#include <QRect>
#include <QString>

#include <vector>

class QWidget;

namespace MidiArt {

QPixmap InstrumentPanel(QSize size, qreal dpr);
QString InstrumentStyle();
QString InstrumentCaptionStyle();

QPixmap VolumePanel(QSize size, qreal dpr);
QString VolumeStyle();
QString VolumeTitleStyle();
QString VolumeCaptionStyle();
QString VolumeReadoutStyle();
// The rounded plate, with a dark window under each readout (in the plate's
// own coordinates): red on the plate's blue alone reads poorly.
void PaintVolumePlate(QWidget *plate, const std::vector<QRect> &readouts);

} // namespace MidiArt
