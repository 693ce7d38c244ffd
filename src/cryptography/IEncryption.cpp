#include "cryptography/IEncryption.h"

IEncryption::~IEncryption() = default;
