#pragma once
// Reading printed output back as a person would: the text of a PDF (pdftotext -layout),
// its pages as images (pdftoppm), and QR codes found on an image (zbarimg).
#include <QString>
#include <QStringList>

namespace tkavlo::test {

QString pdfText(const QString &pdfFile);            // throws std::runtime_error when the tool fails
int pdfPageCount(const QString &pdfFile);
QString pdfPageToPng(const QString &pdfFile, const QString &pngPrefix, int dpi = 200);  // first page
QStringList qrCodesOnImage(const QString &imageFile);  // decoded texts, empty when none

} // namespace tkavlo::test
