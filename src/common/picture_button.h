#pragma once
// A command button that shows only its picture: its hint is both its tooltip
// and the name a screen reader says.
#include <QToolButton>

namespace qc {

QToolButton* pictureButton(QWidget* parent, const char* name, const char* hint);

}  // namespace qc
