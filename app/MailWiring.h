#pragma once
// Sending an album by e-mail from the album tree's pop-up menu.
#include "app/AlbumWiring.h"

class TFormSendMail;

// The tree's send item fills `sendMail` with the selected album file and the open album's name
// and shows it. Once.
void WireMailSending(TFormMainForm &form, const AlbumWorkspace &album, TFormSendMail &sendMail);
