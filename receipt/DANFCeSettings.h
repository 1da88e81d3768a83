#pragma once
// The settings of the DANFE NFC-e component, with the defaults it starts with. Pixel
// values are at 96 pixels per inch; margins are millimetres.
#include "DocumentoDanfe.h"

#include "reports/ReportTemplate.h"

#include <QString>

namespace tkavlo::receipt {

enum class ImprimeTributos { Nenhum, Normal, Separadamente };
enum class InforAdicProduto { Nenhum, NaDescricao };

// What a payment line says (kind always; card brand and authorisation code on request).
struct DescricaoPagamentos {
    bool tipo = true;
    bool bandeira = true;
    bool autorizacao = false;
};

// Number formats of quantity, unit value and tax rate: a count of decimals, or a mask.
struct CasasDecimais {
    enum class Formato { Casas, Mascara };
    Formato formato = Formato::Casas;
    int qCom = 2;
    int vUnCom = 2;
    int aliquota = 2;
    QString mask_qCom = QStringLiteral(",0.00");
    QString mask_vUnCom = QStringLiteral(",0.00");
    QString mask_aliquota = QStringLiteral(",0.00");
};

inline const char *const kSistemaPadrao = "tKavlo NFC-e - TRAVEK Sistemas";

struct DANFCeSettings {
    int LarguraBobina = 302;
    int EspacoFinal = 38;
    double MargemSuperior = 8, MargemInferior = 8, MargemEsquerda = 6, MargemDireita = 5.1;
    bool ImprimeItens = true;
    bool ImprimeDescAcrescItem = true;
    bool ImprimeQRCodeLateral = false;
    bool ImprimeLogoLateral = false;
    bool ImprimeNomeFantasia = false;
    bool ImprimeCodigoEan = false;
    bool ImprimeInfContr = true;
    tkavlo::receipt::ImprimeTributos ImprimeTributos = tkavlo::receipt::ImprimeTributos::Normal;
    double vTribFed = 0, vTribEst = 0, vTribMun = 0;
    InforAdicProduto ExibeInforAdicProduto = InforAdicProduto::NaDescricao;
    bool ExibeICMSDesoneradoComoDesconto = false;
    tkavlo::receipt::DescricaoPagamentos DescricaoPagamentos;
    // The copy a DANFE without protocol (offline contingency) says it is: the consumer's, or
    // the establishment's kept for the tax inspector ("Via do Estabelecimento").
    bool ViaConsumidor = true;
    double vTroco = 0;
    bool NFeCancelada = false;
    // The cancellation the authority registered, printed on the cancelled DANFE.
    CancelamentoDanfe Cancelamento;
    QString Logo;  // file path, or the image data itself
    bool ExpandeLogoMarca = false;
    int TamanhoLogoWidth = 77, TamanhoLogoHeight = 50;
    reports::FontStyle FonteLinhaItem{QStringLiteral("Lucida Console"), 7};
    tkavlo::receipt::CasasDecimais CasasDecimais;
    QString Impressora;  // empty: the default printer
    int NumCopias = 1;
    bool MostraPreview = true;
    bool MostraStatus = true;
    QString NomeDocumento;
    QString PathPDF;
    QString Sistema = QString::fromUtf8(kSistemaPadrao);
    bool FormularioContinuo = false;
    bool AlterarEscalaPadrao = false;
    int NovaEscala = 96;

    // Item line style: one line, two lines, or neither (normal). Setting one clears the other.
    bool ImprimeEmUmaLinha() const { return umaLinha_; }
    bool ImprimeEmDuasLinhas() const { return duasLinhas_; }
    void SetImprimeEmUmaLinha(bool on) { umaLinha_ = on; if (on) duasLinhas_ = false; }
    void SetImprimeEmDuasLinhas(bool on) { duasLinhas_ = on; if (on) umaLinha_ = false; }

private:
    bool umaLinha_ = false;
    bool duasLinhas_ = false;
};

} // namespace tkavlo::receipt
