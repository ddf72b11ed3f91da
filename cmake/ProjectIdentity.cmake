# What the world knows Pelorin by, beyond its version: the id that its menu
# entries, its windows and its software-centre data are named after, the date
# of the release that project() numbers, who develops it and who maintains
# the package, its home page, and where the software-centre screenshot is
# published. Change the date with the version.
#
# The ids are reverse-DNS, as AppStream asks of desktop applications and of
# their developers, and the addresses are placeholders under the reserved
# example domain until the project has a home of its own.

set(PELORIN_RELEASE_DATE 2026-12-21)
set(PELORIN_APP_ID org.example.pelorin CACHE STRING
    "Reverse-DNS id of the menu entries and of the software-centre data")
set(PELORIN_MAINTAINER "Pelorin developers <pelorin@example.org>" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"")
set(PELORIN_DEVELOPER_NAME "Pelorin developers" CACHE STRING
    "Who develops Pelorin, as software centres name them")
set(PELORIN_DEVELOPER_ID org.example CACHE STRING
    "Reverse-DNS id of the developer, which software centres group applications by")
set(PELORIN_HOMEPAGE "https://pelorin.example.org/" CACHE STRING
    "The project's home page")
set(PELORIN_SCREENSHOT_URL "https://pelorin.example.org/screenshot.png" CACHE STRING
    "Where software centres fetch docs/screenshot.png from")

# No licence has been granted for Pelorin yet, so its copyright holders keep
# every right: the software-centre data says so, as does packaging/copyright.
# Both change together when the project chooses a licence.
set(PELORIN_PROJECT_LICENSE LicenseRef-proprietary)
