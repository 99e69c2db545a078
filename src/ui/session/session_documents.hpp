#pragma once
// The file browser's state, as a session keeps it.
#include "ui/sftp_view/files_view_state.hpp"
