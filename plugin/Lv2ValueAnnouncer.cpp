/*
 * Reads each parameter's value and notifies its listeners without setting it.
 */
#include "plugin/Lv2ValueAnnouncer.h"

void Lv2ValueAnnouncer::announce() const
{
    for (auto* parameter : processor.getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
