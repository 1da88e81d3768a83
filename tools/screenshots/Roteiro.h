#pragma once
#include <QDir>
#include <QList>
#include <QString>

#include <functional>

// A script of steps through the till's windows, each followed by a picture of the whole screen
// (window manager frames included). A step may open a modal box: the script goes on inside its
// loop, so the next step finds it open and closes or answers it.
class Roteiro {
public:
    struct Passo {
        QString foto;  // the picture's name (without .png); empty: none
        std::function<void()> acao;
    };

    Roteiro(QDir pasta, int esperaMs) : m_pasta(std::move(pasta)), m_esperaMs(esperaMs) {}
    void adiciona(const QString &foto, std::function<void()> acao) { m_passos.append({foto, std::move(acao)}); }
    // Runs the steps from the event loop; `fim` gets how many pictures failed.
    void executa(std::function<void(int)> fim);

    // Closes the box or window in front: a modal box is rejected, another window closed.
    static void fechaAFrente();
    // Answers the input box in front with `texto` and confirms it.
    static void respondeEntrada(const QString &texto);

private:
    void passo(int i);
    bool fotografa(const QString &nome);

    QDir m_pasta;
    int m_esperaMs;
    QList<Passo> m_passos;
    std::function<void(int)> m_fim;
    int m_falhas = 0;
};
