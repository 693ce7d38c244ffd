#include "app/CSpaceDeleterQuestions.h"

#include <QCoreApplication>
#include <QMessageBox>

void CSpaceDeleterQuestions::install()
{
    CSpaceDeleter::setUserQuestions(&CSpaceDeleterQuestions::ask);
}

bool CSpaceDeleterQuestions::ask(CSpaceDeleter::EQuestion question)
{
    if (question == CSpaceDeleter::eAskDeleteFolder) {
        const QMessageBox::StandardButton answer = QMessageBox::warning(
            nullptr, QCoreApplication::translate("CSpaceDeleter", "Warning"),
            QCoreApplication::translate("CSpaceDeleter",
                                        "The folder in the filesystem is still used as an Korvalune Space by one ore "
                                        "more different Korvalune installations.Delete the folder anyway ?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        return answer == QMessageBox::Yes;
    }
    QMessageBox::information(nullptr, QCoreApplication::translate("CSpaceDeleter", "Information"),
                             QCoreApplication::translate("CSpaceDeleter",
                                                         "The folder in the filesystem is still used as an Korvalune "
                                                         "Space by one ore more different Korvalune installations."),
                             QMessageBox::Ok, QMessageBox::Ok);
    return true;
}
