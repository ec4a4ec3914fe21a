// Every Qt GUI header starts by including this one. A logic target finds this
// file ahead of Qt's, so an include of Qt GUI there (<QtGui/QIcon>) stops the
// build; logic links Qt Core alone.
#error "Qt GUI code in a logic target: it belongs in the area's _ui target"
