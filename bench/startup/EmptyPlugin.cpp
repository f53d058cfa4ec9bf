// The baseline: a shared library that links Qt Widgets and does nothing.
#include <QWidget>

extern "C" __attribute__((visibility("default"))) int VeltoEmptyPlugin(void)
{
    return QWidget::staticMetaObject.methodCount() > 0;
}
