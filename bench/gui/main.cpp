// The wizard's import for the benchmark: the real window on the offscreen
// platform, driven as the operator drives it (login, Next, start, "Да" with
// "Для всех" at the first duplicate), then the report saved.
//
//   si_bench_gui --connection STRING --password TEXT --workbook FILE --report FILE
//
// Exit status 0 when the run reached the end of the data.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "wizard/fields_page.h"
#include "wizard/login_page.h"
#include "wizard/startup.h"

namespace {

// Answers the overwrite question: overwrite, for all.
void AnswerOverwrite() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    if (auto* forAll = box->findChild<QCheckBox*>(QStringLiteral("cbForAll")))
        forAll->setChecked(true);
    if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    if (!config.isValid()) return 2;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));

    QApplication app(argc, argv);
    QString connection, password, workbook, report;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--connection") connection = args[i + 1];
        if (args[i] == u"--password") password = args[i + 1];
        if (args[i] == u"--workbook") workbook = args[i + 1];
        if (args[i] == u"--report") report = args[i + 1];
    }
    if (connection.isEmpty() || workbook.isEmpty() || report.isEmpty()) {
        std::fprintf(stderr,
                     "usage: si_bench_gui --connection STRING --password TEXT --workbook FILE "
                     "--report FILE\n");
        return 2;
    }
    {
        QDir().mkpath(config.filePath(QStringLiteral("Tessan/Velmor")));
        QFile ini(config.filePath(QStringLiteral("Tessan/Velmor/Settings.ini")));
        if (!ini.open(QIODevice::WriteOnly)) return 2;
        ini.write("[CONNECTION]\nCONNECTION_STRING=\"" + connection.toUtf8() + "\"\n");
    }

    wizard::InitApplication();
    wizard::Wizard program = wizard::StartUp();
    wizard::WizardWindow& form = *program.form;
    form.show();
    form.loginPage()->loginEdit()->setText(QStringLiteral("ADMIN"));
    form.loginPage()->passwordEdit()->setText(password);
    form.loginPage()->fileEdit()->setText(workbook);
    form.loginPage()->nextButton()->click();
    if (form.pages()->currentWidget() != form.fieldsPage()) {
        std::fprintf(stderr, "page 1 did not pass\n");
        return 1;
    }
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &AnswerOverwrite);
    answer.start(20);
    form.fieldsPage()->nextButton()->click();
    answer.stop();

    QFile out(report);
    if (!out.open(QIODevice::WriteOnly)) return 1;
    out.write(form.reportText().toUtf8());
    out.close();
    const bool ended = form.runState().reachedEndOfData;
    form.hide();
    return ended ? 0 : 1;
}
