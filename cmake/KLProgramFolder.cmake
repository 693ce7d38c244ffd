# The program folder the client runs from: beside the executable lie the
# revision file "VERSION" and "mysql/" with the local database server's
# programs in "bin/" (the server under the name "Korvalune2Database"), its
# message files in "share/" and the data template "data_template.zip", which
# the first start unpacks into the user's data folder.

set(KL_PROGRAM_REVISION "2.4.000" CACHE STRING "Revision of the program, written to the file VERSION")

find_program(KL_DATABASE_SERVER NAMES mariadbd mysqld
  PATHS ${KL_DATABASE_SERVER_BASEDIR}/sbin ${KL_DATABASE_SERVER_BASEDIR}/libexec /usr/sbin NO_DEFAULT_PATH)
find_program(KL_DATABASE_START_SCRIPT NAMES mysqld_safe mariadbd-safe
  PATHS ${KL_DATABASE_SERVER_BASEDIR}/bin /usr/bin)
find_program(KL_DATABASE_ADMIN NAMES mysqladmin mariadb-admin
  PATHS ${KL_DATABASE_SERVER_BASEDIR}/bin /usr/bin)
set(KL_DATABASE_SHARE "${KL_DATABASE_SERVER_BASEDIR}/share/mysql")

# kl_program_folder(<folder>): links the server's programs and messages into
# <folder>/mysql/ and writes <folder>/VERSION.
function(kl_program_folder folder)
  foreach(program KL_DATABASE_SERVER KL_DATABASE_START_SCRIPT KL_DATABASE_ADMIN)
    if(NOT ${program})
      message(WARNING "Database server program not found (${program}): the client cannot start its database")
      return()
    endif()
  endforeach()
  file(MAKE_DIRECTORY ${folder}/mysql/bin)
  file(CREATE_LINK ${KL_DATABASE_SERVER} ${folder}/mysql/bin/Korvalune2Database SYMBOLIC)
  file(CREATE_LINK ${KL_DATABASE_START_SCRIPT} ${folder}/mysql/bin/mysqld_safe SYMBOLIC)
  file(CREATE_LINK ${KL_DATABASE_ADMIN} ${folder}/mysql/bin/mysqladmin SYMBOLIC)
  file(CREATE_LINK ${KL_DATABASE_SHARE} ${folder}/mysql/share SYMBOLIC)
  file(WRITE ${folder}/VERSION "${KL_PROGRAM_REVISION}\n")
endfunction()
