#pragma once

#include <QImage>

namespace zembra::artwork {

// The chevrons of drop-down and spin buttons: a style sheet that styles those buttons has to
// supply their arrows as pictures. `scale` 2 gives the "@2x" picture for doubled screens.
QImage paint_chevron(bool up, int scale);

}  // namespace zembra::artwork
