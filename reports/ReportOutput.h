#pragma once
#include "RenderedReport.h"

#include <QIODevice>
#include <QString>

class QPrinter;

namespace tkavlo::reports {

// Writes every page as a PDF file (pages keep their own sizes). Throws ReportError.
void writePdf(const RenderedReport &report, const QString &fileName);
void writePdf(const RenderedReport &report, QIODevice &stream);

struct PrintOptions {
    QString printerName;   // empty or "Default": the system's default printer
    int copies = 1;
    QString jobTitle;      // empty: the report's title
    bool askPrinter = false;  // show the print dialog first (cancelling prints nothing)
    QString outputFile;    // print to this PDF file instead of a printer ("print to file")
};

// Whether the system knows the printer (empty or "Default": whether it has a default one).
bool printerExists(const QString &printerName);

// Sends the pages to a printer through the system's print spooler (CUPS). Throws
// ReportError with a Portuguese message when the printer does not exist or refuses the
// job. Returns false when the operator cancelled the print dialog.
bool printReport(const RenderedReport &report, const PrintOptions &options);

} // namespace tkavlo::reports
