#pragma once
#include <QList>
#include <QString>

#include <optional>

namespace tkavlo {

// The script of one headless sale ("tkavlo --vender ROTEIRO.json"), as read from its JSON:
//   {"empresa": 1, "usuario": "CAIXA", "cpf": "",
//    "itens": [{"codigo": "7891000000014", "quantidade": "2"}, {"produto": 12, "quantidade": "0,452"}],
//    "pagamentos": [{"forma": "dinheiro", "valor": "50,00"}]}
// Amounts keep their text (decimal comma): the sale's own rules read them.
struct RoteiroVenda {
    struct Item {
        QString codigoDeBarras;  // "codigo"
        QString codProduto;      // "produto"
        QString quantidade;      // "1" when absent
        QString valor;           // the price of a product without one ("valor"), optional
    };
    struct Pagamento {
        QString forma;           // dinheiro, credito, debito or cheque
        QString valor;
    };
    int empresa = 0;
    QString usuario;
    QString cpf;
    QList<Item> itens;
    QList<Pagamento> pagamentos;

    // Reads the script; throws std::runtime_error with the Portuguese reason.
    static RoteiroVenda ler(const QByteArray &json);
    static RoteiroVenda lerArquivo(const QString &caminho);
};

} // namespace tkavlo
