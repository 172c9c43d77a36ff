/*
 * Under the LV2 wrapper only, resends each parameter's current normalised value to its listeners.
 */
#include "Lv2ValueAnnouncer.h"

void Lv2ValueAnnouncer::announce() const
{
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_LV2)
        return;

    for (auto* parameter : processor.getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
