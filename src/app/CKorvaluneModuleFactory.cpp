#include "app/CKorvaluneModuleFactory.h"

#include "fsFilter/CFileSystemFilter.h"

IFileSystemFilterModule* CKorvaluneModuleFactory::getFileSystemFilter()
{
    return CFileSystemFilter::instance();
}
