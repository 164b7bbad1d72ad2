#pragma once

// The sign-in, PIN change and PIN recovery dialogs.
#include "ui/dialogs/code_widgets.h"
#include "ui/dialogs/login_dialog.h"
#include "ui/dialogs/password_dialog.h"
#include "ui/dialogs/recovery_code_dialog.h"
#include "ui/dialogs/recovery_reset_dialog.h"
#include "ui/dialogs/tech_service_dialogs.h"
