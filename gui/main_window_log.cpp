// File > Save log…: the whole log of the run to a file the user chooses.
#include "gui/main_window.h"
#include "gui/process_log.h"

void TForm2::SaveLog1Click()
{
    const QString path = ChooseLogFile(this, app::SuggestedLogFile());
    if (!path.isEmpty()) Log().SaveTo(path);
}
