#pragma once
#include "RenderedReport.h"

#include <QPainter>

namespace tkavlo::reports {

// Paints one laid-out page on any painter (printer, PDF writer, image) whose device
// coordinates start at the page's top-left corner; `dotsPerMm` converts millimetres.
void paintPage(QPainter &painter, const RenderedPage &page, double dotsPerMm);

// A page as an image (preview, checks), `dpi` pixels per inch, white background.
QImage pageImage(const RenderedPage &page, double dpi);

} // namespace tkavlo::reports
