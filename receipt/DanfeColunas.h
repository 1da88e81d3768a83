#pragma once
// The rows of a DANFE NFC-e as the tag text of a receipt printer (TPosPrinter's tags: "<n>",
// "<c>", "<e>", "</ce>", "<qrcode>"...), one printed line per text line. Widths are columns
// of the normal font: 9 points and up print expanded, below 7 points condensed, so a line
// the report would shrink to fit drops to the condensed font here.
#include "DANFCeSettings.h"
#include "DanfeSaida.h"

#include <QStringList>

namespace tkavlo::receipt {

class DanfeColunas : public DanfeSaida {
public:
    // Characters per line of each font of the printer (e.g. 48 / 64 / 24 on an 80 mm roll).
    struct Colunas {
        int normal = 48;
        int condensada = 64;
        int expandida = 24;
    };
    DanfeColunas(const DANFCeSettings &cfg, Colunas colunas);

    double px(double pixels) const override;
    double largura() const override { return colunas_.normal; }
    reports::FontStyle fonte(double pontos = 7, bool negrito = false) const override;
    reports::FontStyle fonteItem() const override { return fonte(7); }
    double medir(const reports::FontStyle &f, const QString &texto) override;

    void texto(const QString &texto, const reports::FontStyle &f,
               reports::HAlign a = reports::HAlign::Left) override;
    void rotulo(const QString &texto, const reports::FontStyle &f, reports::HAlign a) override;
    void par(const QString &esquerda, const QString &direita, const reports::FontStyle &f,
             bool quebrar = true) override;
    void espaco(double altura) override;
    // The printer driver has no raster command: logos are left out.
    void imagem(const QImage &, double, double, bool) override {}
    // No side-by-side printing: the lines centred, then the QR code below them.
    void lateralImagem(const QImage &img, double larguraImg, double alturaImg, const QString &texto,
                       const reports::FontStyle &f, reports::HAlign a) override;
    void lateralQrCode(const QString &conteudo, double lado, const QString &texto, const reports::FontStyle &f,
                       reports::HAlign a) override;
    void qrCode(const QString &conteudo, double altura) override;

    // The lines so far, without a trailing line break.
    QString resultado() const { return linhas_.join(u'\n'); }

private:
    enum class Fonte { Normal, Condensada, Expandida };
    Fonte fonteDe(const reports::FontStyle &f) const;
    int capacidade(const reports::FontStyle &f) const;
    QStringList quebrar(const QString &texto, int capacidade) const;
    void linha(const QString &conteudo, const reports::FontStyle &f, reports::HAlign a);

    const DANFCeSettings &cfg_;
    Colunas colunas_;
    QStringList linhas_;
};

} // namespace tkavlo::receipt
