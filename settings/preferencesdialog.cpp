#include "preferencesdialog.h"

#include "preferences.h"

namespace qb {

TForm3::TForm3(Preferences &prefs, QWidget *parent) : QDialog(parent), m_prefs(prefs)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Preferences - Quillbox"));
}

} // namespace qb
