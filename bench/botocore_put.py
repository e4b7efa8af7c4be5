#!/usr/bin/env python3
"""One signed PutObject of a whole file made by botocore, the work PutLogArchive does: the
body's SHA-256 in the signature (the endpoint is plain HTTP), a public-read grant, no extra
checksum, one request.
Prints the seconds the call took, timed inside this process, so the interpreter's start and
botocore's import are left out.

Usage: botocore_put.py ENDPOINT KEY_ID SECRET BUCKET KEY FILE
"""
import sys
import time

import botocore.session
from botocore.config import Config


def main():
    endpoint, key_id, secret, bucket, key, path = sys.argv[1:]
    client = botocore.session.get_session().create_client(
        "s3", endpoint_url=endpoint, region_name="ap-northeast-2", aws_access_key_id=key_id,
        aws_secret_access_key=secret,
        config=Config(s3={"addressing_style": "path"}, request_checksum_calculation="when_required",
                      retries={"max_attempts": 1}))
    with open(path, "rb") as body:
        start = time.monotonic()
        client.put_object(Bucket=bucket, Key=key, Body=body, ContentType="binary/octet-stream", ACL="public-read")
        print(f"{time.monotonic() - start:.6f}")


if __name__ == "__main__":
    main()
