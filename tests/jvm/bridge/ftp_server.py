#!/usr/bin/env python3
"""A local FTP server for the bridge tests: anonymous users may upload into FOLDER.

Prints the port it listens on (on 127.0.0.1), then serves until it is killed."""
import sys
import warnings

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    folder = sys.argv[1]
    warnings.simplefilter("ignore")  # anonymous upload is the point here
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(folder, perm="elrw")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.passive_ports = None
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.WARNING)
    main()
