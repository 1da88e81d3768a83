/*
 * Gathers the lines of the text operations in page and drawing order, skipping the other kinds.
 */
#include "RenderedReport.h"

namespace tkavlo::reports {

QString RenderedReport::plainText() const
{
    QStringList out;
    for (const RenderedPage &page : pages)
        for (const DrawOp &op : page.ops)
            if (op.kind == DrawOp::Kind::Text)
                out << op.lines;
    return out.join(u'\n');
}

} // namespace tkavlo::reports
