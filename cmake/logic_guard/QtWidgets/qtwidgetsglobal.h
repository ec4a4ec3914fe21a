// Every Qt Widgets header starts by including this one. A logic target finds
// this file ahead of Qt's, so a widget include there stops the build, spelled
// <QWidget> (not found: no Qt Widgets include path) or <QtWidgets/QWidget>
// (found through Qt's common include folder, stopped here).
#error "Widget code in a logic target: it belongs in the area's _ui target"
