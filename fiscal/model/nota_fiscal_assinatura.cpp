// NotaFiscal::Assinar / Validar and their collection forms: the document model on top of
// the exchange layer's signer and schema validator.
#include "core/documento.hpp"
#include "core/erro.hpp"
#include "core/texto.hpp"
#include "engine.hpp"
#include "fiscal/exchange/Assinador.h"
#include "fiscal/exchange/Validador.h"
#include "model/nota_fiscal.hpp"

namespace tkavlo::fiscal {

namespace {

// Why a 14-digit CNPJ fails its check.
std::string MotivoCNPJ(const std::string& cnpj) {
    // Nothing is found when all characters equal the first one, as in "11111111111111".
    if (cnpj.find_first_not_of(cnpj[0]) == std::string::npos) return "CNPJ inválido (" + cnpj + ")";
    return "Dígito verificador inválido (" + cnpj + ")";
}

}  // namespace

void ConferirCNPJDoCertificado(const std::string& cnpjEmitente, const exchange::Certificado& certificado) {
    const std::string doc = NormalizarCNPJ(cnpjEmitente), dono = NormalizarCNPJ(certificado.cnpj());
    if (doc.size() != 14 || dono.size() != 14) return;
    if (!ValidarCNPJ(doc) || doc.find_first_not_of(doc[0]) == std::string::npos)
        throw EFiscalError("Erro CNPJ Documento: " + MotivoCNPJ(doc));
    // The first eight characters identify the company and the rest the branch and check digits, so
    // a head office certificate also signs for its branches: 12345678000195 matches any CNPJ that
    // starts with 12345678.
    if (doc.compare(0, 8, dono, 0, 8) != 0)
        throw EFiscalError("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
}

void NotaFiscal::Assinar() {
    AssinarSemGravar();
    // Passing NomeArq saves over the path of the last load or save. When it is empty, the name
    // comes from the key and the folder from the configuration.
    if (cfg_.Arquivos.salvar && !cfg_.Arquivos.salvarApenasNFeProcessadas) GravarXML(NomeArq);
}

void NotaFiscal::AssinarSemGravar() {
    if (!engine_) throw EFiscalError("Documento fora do componente NFeEngine: não há certificado para assinar");
    std::shared_ptr<const exchange::Certificado> cert = engine_->Certificado();
    // A handler takes the place of the CNPJ check. It runs before GerarXML, so what it changes in
    // the model is part of the signed text.
    if (engine_->AntesDeAssinar)
        engine_->AntesDeAssinar(*this);
    else
        ConferirCNPJDoCertificado(NFe.emit.CNPJCPF, *cert);
    // This pass brings the key, the text and the canonical offsets up to date with the model,
    // which AssinarInfNFe needs.
    GerarXML();
    AssinarInfNFe(*cert);

    if (NFe.ide.modelo == 65) {
        QRCodeNFCe q = engine_->QRCode();
        const std::string destino =
            !NFe.dest.idEstrangeiro.empty() ? NFe.dest.idEstrangeiro : SomenteAlfanumericos(NFe.dest.CNPJCPF);
        // The QR code takes the Id from GerarXML and the digest from AssinarInfNFe, so it cannot
        // be built before both have run.
        NFe.infNFeSupl.qrCode = q.GetURLQRCode(NFe.ide.cUF, NFe.ide.tpAmb, NFe.infNFe.ID, destino, NFe.ide.dEmi,
                                               NFe.total.icmsTot.vNF, NFe.total.icmsTot.vICMS, NFe.signature.DigestValue,
                                               NFe.infNFe.versao);
        if (NFe.infNFe.versao >= 4.00 - 1e-9)
            NFe.infNFeSupl.urlChave = q.GetURLConsultaNFCe(NFe.ide.cUF, NFe.ide.tpAmb, NFe.infNFe.versao);
    }
    GerarXML();  // the Signature (and infNFeSupl before it); the signature covers infNFe only
}

void NotaFiscal::AssinarInfNFe(const exchange::Certificado& certificado) {
    exchange::DadosAssinatura a;
    if (canonico_.valido) {
        const std::string_view texto(xmlOriginal_);
        // The view points into xmlOriginal_ without copying, so that text must not change during
        // the call. The range runs from inicio up to, but not including, fim.
        a = exchange::assinarCanonico({canonico_.abertura, texto.substr(canonico_.inicio, canonico_.fim - canonico_.inicio)},
                                      canonico_.id, certificado);
    } else {
        // Here the whole text is signed and the values are read back from the result, so both
        // branches deliver the same structure.
        a = exchange::lerAssinatura(exchange::assinarXml(xmlOriginal_, certificado, "NFe", "infNFe"));
    }
    NFe.signature = {a.uri, a.digestValue, a.signatureValue, a.x509Certificate};
}

void NotaFiscal::Validar() {
    // Cleared first, so that both fields are empty after a successful validation.
    ErroValidacao.clear();
    ErroValidacaoCompleto.clear();
    const std::string& xml = xmlAssinado_.empty() ? xmlOriginal_ : xmlAssinado_;
    try {
        exchange::validarNFe(xml, cfg_.PastaSchemas(), FormatarDouble(NFe.infNFe.versao, 2), Alertas);
    } catch (const EFiscalError& e) {
        ErroValidacaoCompleto = e.what();
        // The validator's part: what follows the first line ("Falha na validação ... nota: N").
        std::size_t quebra = ErroValidacaoCompleto.find('\n');
        // "A\nB" gives "B"; a message without a line break is kept whole.
        ErroValidacao = quebra == std::string::npos ? ErroValidacaoCompleto : ErroValidacaoCompleto.substr(quebra + 1);
        // Rethrown so that the caller gets the exception as well as the filled fields.
        throw;
    }
}

void NotasFiscais::Assinar() {
    // When one item fails, the items before it stay signed, and saved if the configuration asks
    // for it.
    for (auto& nf : itens_) nf->Assinar();
}

void NotasFiscais::Validar() {
    // Items after a failing one are not reached and keep the error fields of their last
    // validation.
    for (auto& nf : itens_) nf->Validar();
}

}  // namespace tkavlo::fiscal
