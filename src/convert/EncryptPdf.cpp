// The body of the Encrypt PDF convert type (ConvertTypes.h).
#include "app/CWException.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"

// Encrypting needs the PDF layer, which is not built yet: the file fails and
// is never passed on unencrypted.
void encryptPdf(ConvertJob&) { throwFW("The convert type \"Encrypt PDF\" is not available yet"); }
