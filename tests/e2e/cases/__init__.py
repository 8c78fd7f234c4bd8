"""The end-to-end scenarios, one module an area; scenarios.py runs them."""

