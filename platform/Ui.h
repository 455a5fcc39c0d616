#pragma once
// The one door to message boxes, questions, file/folder/font/colour dialogs, the shell and modal
// forms. The program shows real dialogs through QtUi; tests install a ScriptedUi.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QDialog;
class QWidget;

namespace platform {

enum class Answer { Ok, Cancel, Yes, No };
enum class QuestionButtons { YesNoCancel, YesNo, OkCancel };

class Ui {
public:
    virtual ~Ui() = default;

    // An information or error box with an OK button.
    virtual void Message(const QString &text, const QString &caption) = 0;
    // The application's error box (exceptions that escape a command).
    virtual void Error(const QString &text) = 0;
    virtual Answer Question(const QString &text, const QString &caption, QuestionButtons buttons) = 0;

    // File dialogs return an empty path (or list) when cancelled. filter: Qt name filters.
    virtual QString OpenFile(const QString &caption, const QString &folder, const QString &filter) = 0;
    virtual QStringList OpenFiles(const QString &caption, const QString &folder, const QString &filter) = 0;
    virtual QString SaveFile(const QString &caption, const QString &initialPath, const QString &filter) = 0;
    virtual QString ChooseFolder(const QString &caption, const QString &folder) = 0;
    virtual std::optional<QFont> ChooseFont(const QFont &initial) = 0;
    virtual std::optional<QColor> ChooseColor(const QColor &initial) = 0;

    // Opens a local file, a folder or a URL with the desktop's default program.
    virtual bool ShellOpen(const QString &pathOrUrl) = 0;
    // Shows a form modally; returns QDialog::Accepted or Rejected (or the done() code).
    virtual int ShowModal(QDialog *dialog) = 0;

    // The installed driver (a QtUi until another is installed).
    static Ui &Get();
    // Installs a driver and returns the previous one.
    static std::unique_ptr<Ui> Install(std::unique_ptr<Ui> ui);
};

inline Ui &TheUi() { return Ui::Get(); }

class QtUi : public Ui {
public:
    void Message(const QString &text, const QString &caption) override;
    void Error(const QString &text) override;
    Answer Question(const QString &text, const QString &caption, QuestionButtons buttons) override;
    QString OpenFile(const QString &caption, const QString &folder, const QString &filter) override;
    QStringList OpenFiles(const QString &caption, const QString &folder, const QString &filter) override;
    QString SaveFile(const QString &caption, const QString &initialPath, const QString &filter) override;
    QString ChooseFolder(const QString &caption, const QString &folder) override;
    std::optional<QFont> ChooseFont(const QFont &initial) override;
    std::optional<QColor> ChooseColor(const QColor &initial) override;
    bool ShellOpen(const QString &pathOrUrl) override;
    int ShowModal(QDialog *dialog) override;
};

// Answers from queues and records everything it was shown. An empty queue gives the
// "cancelled" answer (Cancel, empty path, no font/colour, Rejected) and is recorded as such.
class ScriptedUi : public Ui {
public:
    struct Shown {
        QString kind; // "message", "error", "question", "open", "openMany", "save", "folder", "font",
                      // "colour", "shell", "modal"
        QString text;
        QString caption;
        QString filter; // a file dialog's filter
    };
    using ModalScript = std::function<int(QDialog *)>;

    // Queue answers, in the order the program will ask.
    void AnswerQuestion(Answer a) { m_answers.push_back(a); }
    void AnswerPath(const QString &path) { m_paths.push_back(QStringList{path}); }
    void AnswerPaths(const QStringList &paths) { m_paths.push_back(paths); }
    void AnswerFont(std::optional<QFont> f) { m_fonts.push_back(std::move(f)); }
    void AnswerColor(std::optional<QColor> c) { m_colors.push_back(std::move(c)); }
    // The script gets the shown (non-blocking) dialog and returns its result code.
    void AnswerModal(ModalScript script) { m_modals.push_back(std::move(script)); }

    const std::vector<Shown> &History() const { return m_history; }
    // Texts of the message and error boxes, in order.
    QStringList Messages() const;
    QStringList Questions() const;
    QStringList ShellOpened() const;
    void ClearHistory() { m_history.clear(); }
    bool AllAnswersUsed() const {
        return m_answers.empty() && m_paths.empty() && m_fonts.empty() && m_colors.empty() && m_modals.empty();
    }

    void Message(const QString &text, const QString &caption) override;
    void Error(const QString &text) override;
    Answer Question(const QString &text, const QString &caption, QuestionButtons buttons) override;
    QString OpenFile(const QString &caption, const QString &folder, const QString &filter) override;
    QStringList OpenFiles(const QString &caption, const QString &folder, const QString &filter) override;
    QString SaveFile(const QString &caption, const QString &initialPath, const QString &filter) override;
    QString ChooseFolder(const QString &caption, const QString &folder) override;
    std::optional<QFont> ChooseFont(const QFont &initial) override;
    std::optional<QColor> ChooseColor(const QColor &initial) override;
    bool ShellOpen(const QString &pathOrUrl) override;
    int ShowModal(QDialog *dialog) override;

private:
    QStringList nextPaths(const QString &kind, const QString &caption, const QString &where,
                          const QString &filter);
    std::deque<Answer> m_answers;
    std::deque<QStringList> m_paths;
    std::deque<std::optional<QFont>> m_fonts;
    std::deque<std::optional<QColor>> m_colors;
    std::deque<ModalScript> m_modals;
    std::vector<Shown> m_history;
};

// Installs a ScriptedUi for a scope and puts the previous driver back afterwards.
class ScopedScriptedUi {
public:
    ScopedScriptedUi();
    ~ScopedScriptedUi();
    ScriptedUi &operator*() { return *m_ui; }
    ScriptedUi *operator->() { return m_ui; }

private:
    ScriptedUi *m_ui;
    std::unique_ptr<Ui> m_previous;
};

} // namespace platform
