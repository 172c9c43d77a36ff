#pragma once

/**
    Makes a held key's auto-repeat reach the application as repeated key-downs only, without the
    key-up that would come before each of them, so that a held key never looks released. Call on
    the message thread once the windowing system is running. One implementation per platform.
*/
void makeKeyRepeatsDetectable();
