#include "app/MailWiring.h"

#include "app/StartFormUnit.h"
#include "output/mail/FormSendMail.h"
#include "workspace/tree/AlbumTree.h"

#include <QLineEdit>

void WireMailSending(TFormMainForm &form, const AlbumWorkspace &album, TFormSendMail &sendMail) {
    if (!album.Tree)
        return;
    // Subject and body name the album open in the main window, not the one selected in the tree.
    album.Tree->OnSendAlbum = [&form, &sendMail](const QString &albumPath) {
        SendAlbumByMail(sendMail, albumPath, form.AdvEditNazwaAlbumu->text());
    };
}
