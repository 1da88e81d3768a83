/*
 * Declares a prompt whose public fields and setters are filled in before it is shown, and whose
 * Resposta() is read after it is accepted.
 */
#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tkavlo::tef {

enum TTipoCampo { tcoString, tcoNumeric, tcoCurrency, tcoAlfa, tcoAlfaNum, tcoDecimal };

// The engine's field prompt: typing rules by kind, masks, lengths, hidden typing.
class TFormObtemCampo : public QDialog {
    Q_OBJECT
public:
    explicit TFormObtemCampo(QWidget *parent = nullptr);

    void setTitulo(const QString &titulo);
    QString Titulo() const;
    // Stored with every "@" turned into "*".
    void setMascara(const QString &mascara);
    QString Mascara() const { return m_mascara; }
    void setOcultar(bool ocultar);
    QString Resposta() const;
    void setResposta(const QString &texto);
    // Both limits count characters of Resposta(), so mask characters are left out. Zero means
    // unset, and showEvent() may then take the value from the mask.
    int TamanhoMinimo = 0;
    int TamanhoMaximo = 0;
    TTipoCampo TipoCampo = tcoString;
    void setVoltarVisivel(bool visivel);

    QLineEdit *edtResposta;
    QPushButton *btOK;
    QPushButton *btCancelar;
    QPushButton *btVoltar;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textoMudou();
    void confirmar();
    bool aceitaTecla(QChar c, QChar &inserir) const;
    bool numeroDecimal() const { return TipoCampo == tcoCurrency || TipoCampo == tcoDecimal; }

    QLabel *lTitulo;
    // Each "*" is one position to be typed.
    QString m_mascara;
    // True while textoMudou() rewrites the edit.
    bool m_ajustando = false;
};

} // namespace tkavlo::tef
